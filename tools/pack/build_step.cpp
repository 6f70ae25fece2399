/*
 * Collects the build steps in a function-local static, which exists before any file-level step
 * registers itself.
 */
#include "build_step.h"

BuildStep::BuildStep(std::string n, std::string f, Run r)
    : name(std::move(n)), folder(std::move(f)), run(std::move(r)) {
    All().push_back(this);
}

std::vector<const BuildStep*>& BuildStep::All() {
    static std::vector<const BuildStep*> steps;
    return steps;
}
