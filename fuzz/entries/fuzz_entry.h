#pragma once
// The fuzz targets' entry functions: one per parser of outside input, each taking one input
// and running it through the same code the client runs on what it downloads, receives or
// unpacks. The libFuzzer programs (fuzz/targets) and the replay test (tests/fuzz) both call
// these, so a crash input found by one is replayed by the other exactly.
//
// An entry never ends the process on bad input; a sanitizer report or a broken invariant
// (checked with FUZZ_CHECK, which aborts) is a finding.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace fuzz {

using EntryFn = void (*)(std::span<const std::uint8_t> input);

struct Target {
    std::string_view name;  // the folder of its seeds and crash inputs
    EntryFn run;
    std::string_view what;
};

std::span<const Target> Targets();
const Target* FindTarget(std::string_view name);

// Once per process before the first input: the log stays quiet (inputs are logged errors by
// the thousand) and process-wide state is laid out.
void Prepare();

// Aborts with the failed condition: an entry found the code in a state it must never be in.
[[noreturn]] void CheckFailed(const char* condition, const char* file, int line);

}  // namespace fuzz

#define FUZZ_CHECK(cond) ((cond) ? (void)0 : ::fuzz::CheckFailed(#cond, __FILE__, __LINE__))
