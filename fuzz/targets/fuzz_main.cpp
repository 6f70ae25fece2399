// One libFuzzer program per target: TORVANE_FUZZ_TARGET names the entry (fuzz_entry.h).
#include "fuzz_entry.h"

#include <cstdio>
#include <cstdlib>

namespace {

// The lambda runs on the first call only, so the name is looked up once; a name without an entry
// ends the process with status 2.
const fuzz::Target& TheTarget() {
    static const fuzz::Target* target = [] {
        const fuzz::Target* t = fuzz::FindTarget(TORVANE_FUZZ_TARGET);
        if (!t) {
            std::fprintf(stderr, "no fuzz target named %s\n", TORVANE_FUZZ_TARGET);
            std::exit(2);
        }
        return t;
    }();
    return *target;
}

}  // namespace

// Resolving the target here makes a wrong name fail before any input runs.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Prepare();
    TheTarget();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TheTarget().run({data, size});
    return 0;
}
