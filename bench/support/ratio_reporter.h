#pragma once
// Runs the registered benchmarks and prints, after Google Benchmark's own table, each subject
// against its baseline as "<label>: <ratio>x (goal <cmp> <goal>x)". Both sides come from the
// same run, so the ratio holds on whatever machine runs it.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <unistd.h>
#include <map>
#include <string>
#include <vector>

namespace bench {

struct Comparison {
    std::string label;
    std::string subject;   // benchmark names as Google Benchmark reports them
    std::string baseline;
    double goal;           // the ratio subject / baseline must not exceed (or reach, see atLeast)
    bool atLeast = false;  // true: the ratio must be at least `goal` (rates, not times)
};

// An absolute goal: the benchmark's time per iteration divided by `perIteration` (say, the
// machines one iteration advances) must not exceed `goal`, in the benchmark's own time unit.
struct Limit {
    std::string label;
    std::string subject;
    double perIteration;
    double goal;
    std::string unit;  // as printed, e.g. "us"
};

class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (!run.error_occurred) times_[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
    const std::map<std::string, double>& Times() const { return times_; }

private:
    std::map<std::string, double> times_;
};

// Returns 0 when every comparison met its goal, 1 otherwise (benchmarks are reported, not
// enforced: make bench prints the result either way).
inline int RunAndCompare(int argc, char** argv, const std::vector<Comparison>& comparisons,
                         const std::vector<Limit>& limits = {}) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    int status = 0;
    for (const Comparison& c : comparisons) {
        auto s = reporter.Times().find(c.subject);
        auto b = reporter.Times().find(c.baseline);
        if (s == reporter.Times().end() || b == reporter.Times().end() || b->second <= 0) {
            std::printf("%s: not measured\n", c.label.c_str());
            continue;
        }
        const double ratio = s->second / b->second;
        const bool met = c.atLeast ? ratio >= c.goal : ratio <= c.goal;
        std::printf("%s: %.2fx (goal %s %.2fx) %s\n", c.label.c_str(), ratio, c.atLeast ? ">=" : "<=", c.goal,
                    met ? "met" : "NOT MET");
        if (!met) status = 1;
    }
    for (const Limit& l : limits) {
        auto s = reporter.Times().find(l.subject);
        if (s == reporter.Times().end() || l.perIteration <= 0) {
            std::printf("%s: not measured\n", l.label.c_str());
            continue;
        }
        const double each = s->second / l.perIteration;
        const bool met = each <= l.goal;
        std::printf("%s: %.3f %s (goal <= %.3f %s) %s\n", l.label.c_str(), each, l.unit.c_str(), l.goal, l.unit.c_str(),
                    met ? "met" : "NOT MET");
        if (!met) status = 1;
    }
    return status;
}

}  // namespace bench
