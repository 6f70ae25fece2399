# make run | make test | make bench | make test-tsan | make fuzz
# Every target first installs what is missing (scripts/bootstrap).

JOBS      ?= $(shell nproc)
BUILD_DIR ?= build
WERROR    := $(if $(CI),ON,OFF)
CMAKE     := cmake -G Ninja -DTORVANE_WERROR=$(WERROR)

.PHONY: all bootstrap build run test test-tsan bench fuzz clean

all: build

bootstrap:
	@scripts/bootstrap

# Optimised build: the client, the tools and the benchmarks.
build: bootstrap
	@$(CMAKE) -S . -B $(BUILD_DIR)/release -DCMAKE_BUILD_TYPE=Release -DTORVANE_TESTS=OFF >/dev/null
	@cmake --build $(BUILD_DIR)/release -j $(JOBS)

run: build
	@scripts/run-demo $(BUILD_DIR)/release

# AddressSanitizer + UndefinedBehaviorSanitizer; every gtest test is its own ctest test.
# Compiled with clang: the same tree builds in about half the CPU time g++ takes.
CLANG     := -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
test: bootstrap
	@$(CMAKE) -S . -B $(BUILD_DIR)/asan $(CLANG) -DCMAKE_BUILD_TYPE=Debug -DTORVANE_SANITIZE=asan -DTORVANE_BENCH=OFF >/dev/null
	@cmake --build $(BUILD_DIR)/asan -j $(JOBS)
	@cd $(BUILD_DIR)/asan && ctest -j $(JOBS) --output-on-failure --no-tests=error

test-tsan: bootstrap
	@$(CMAKE) -S . -B $(BUILD_DIR)/tsan -DCMAKE_BUILD_TYPE=Debug -DTORVANE_SANITIZE=tsan -DTORVANE_BENCH=OFF >/dev/null
	@cmake --build $(BUILD_DIR)/tsan -j $(JOBS)
	@cd $(BUILD_DIR)/tsan && ctest -j $(JOBS) --output-on-failure --no-tests=error

bench: build
	@scripts/run-bench $(BUILD_DIR)/release

# libFuzzer with clang: each target for FUZZ_SECONDS (default 60); FUZZ_TARGETS to pick some.
FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?=
fuzz:
	@scripts/bootstrap
	@FUZZ_SECONDS=$(FUZZ_SECONDS) JOBS=$(JOBS) scripts/fuzz $(BUILD_DIR)/fuzz $(FUZZ_TARGETS)

clean:
	rm -rf $(BUILD_DIR)
