#pragma once
// Runs the registered benchmarks as interleaved repetitions (the repetitions of all rows in
// random order, so that a busy spell on the machine does not fall on one side of a comparison
// only) and prints, for every row by name, the median and the fastest repetition. Then each
// goal: a subject against its baseline(s) from the same run, judged on the medians, as
// "<label>: <ratio>x median, <ratio>x fastest (goal <cmp> <goal>x) met|NOT MET".
//
// Exit status: 0 when every goal was met, 1 when a goal was missed (reported, not fatal for
// make bench), 2 when a row could not be measured (a failed step, a row that did not run, a
// missing tool): a figure that was not measured is never passed off as one that was.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace bench {

constexpr int kNotMeasured = 2;
constexpr int kGoalMissed = 1;

// A row's value: "Row" is its time per iteration in seconds, "Row.counter" one of its counters.
struct Goal {
    std::string label;
    std::string subject;
    // Empty: `subject` is an absolute figure (printed in `unit` after multiplying by `scale`).
    // Otherwise subject's time / the fastest baseline's time (the least median).
    std::vector<std::string> baselines;
    double goal = 0;  // 0: reported only
    // The figure must be at least `goal`; for a ratio this makes it one of rates: baseline time /
    // subject time, the subject's rate against the baseline's.
    bool atLeast = false;
    std::string unit = "x";
    double scale = 1;
};

struct Row {
    std::vector<double> seconds;                          // per repetition, per iteration
    std::map<std::string, std::vector<double>> counters;  // per repetition
    std::string error;
};

inline double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

class RowReporter : public benchmark::ConsoleReporter {
public:
    RowReporter() : ConsoleReporter(OO_None) {}
    bool ReportContext(const Context& context) override {
        std::printf("%s repetitions, interleaved; median and fastest per row\n", argv0_.c_str());
        return ConsoleReporter::ReportContext(context);
    }
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration) continue;
            Row& row = rows_[run.run_name.function_name];
            if (run.error_occurred) {
                row.error = run.error_message;
                continue;
            }
            if (run.iterations <= 0) continue;
            row.seconds.push_back(run.real_accumulated_time / static_cast<double>(run.iterations));
            for (const auto& [name, counter] : run.counters) row.counters[name].push_back(counter.value);
        }
    }
    void Finalize() override {}

    void SetName(std::string name) { argv0_ = std::move(name); }
    const std::map<std::string, Row>& Rows() const { return rows_; }

    // The repetitions of `name` ("Row" or "Row.counter"); empty when not measured.
    std::vector<double> Values(const std::string& name, std::string* why) const {
        std::string rowName = name, counter;
        if (const auto dot = name.find('.'); dot != std::string::npos) {
            rowName = name.substr(0, dot);
            counter = name.substr(dot + 1);
        }
        const auto row = rows_.find(rowName);
        if (row == rows_.end()) {
            *why = rowName + " did not run";
            return {};
        }
        if (!row->second.error.empty()) {
            *why = rowName + ": " + row->second.error;
            return {};
        }
        if (counter.empty()) return row->second.seconds;
        const auto c = row->second.counters.find(counter);
        if (c == row->second.counters.end()) {
            *why = rowName + " has no " + counter;
            return {};
        }
        return c->second;
    }

private:
    std::string argv0_;
    std::map<std::string, Row> rows_;
};

inline void PrintRows(const RowReporter& reporter) {
    std::printf("%-34s %5s %14s %14s\n", "row", "reps", "median", "fastest");
    for (const auto& [name, row] : reporter.Rows()) {
        if (!row.error.empty()) {
            std::printf("%-34s NOT MEASURED: %s\n", name.c_str(), row.error.c_str());
            continue;
        }
        if (row.seconds.empty()) continue;
        const double median = Median(row.seconds);
        const double fastest = *std::min_element(row.seconds.begin(), row.seconds.end());
        const char* unit = median >= 1e-1 ? "s" : median >= 1e-4 ? "ms" : median >= 1e-7 ? "us" : "ns";
        const double scale = median >= 1e-1 ? 1 : median >= 1e-4 ? 1e3 : median >= 1e-7 ? 1e6 : 1e9;
        std::printf("%-34s %5zu %11.3f %-2s %11.3f %-2s\n", name.c_str(), row.seconds.size(), median * scale, unit,
                    fastest * scale, unit);
        // A counter may be a rate or a time: its median and its range, not a "fastest".
        for (const auto& [counter, values] : row.counters) {
            if (values.empty()) continue;
            const auto [low, high] = std::minmax_element(values.begin(), values.end());
            std::printf("  %-32s %5zu %14.4g   range %.4g .. %.4g\n", counter.c_str(), values.size(), Median(values),
                        *low, *high);
        }
    }
}

// Runs and judges; see the exit status above. Repetitions default to 5 (a row may set its own),
// always interleaved.
inline int RunAndCompare(int argc, char** argv, const std::vector<Goal>& goals) {
    std::vector<char*> args(argv, argv + argc);
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    static char repetitions[] = "--benchmark_repetitions=5";
    bool repetitionsGiven = false;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--benchmark_repetitions", 23) == 0) repetitionsGiven = true;
    args.insert(args.begin() + 1, interleave);
    if (!repetitionsGiven) args.insert(args.begin() + 1, repetitions);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return kNotMeasured;
    RowReporter reporter;
    const char* slash = std::strrchr(argv[0], '/');
    reporter.SetName(slash ? slash + 1 : argv[0]);
    const std::size_t ran = benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    PrintRows(reporter);
    int status = ran == 0 ? kNotMeasured : 0;
    for (const Goal& g : goals) {
        std::string why;
        const std::vector<double> subject = reporter.Values(g.subject, &why);
        if (subject.empty()) {
            std::printf("%s: NOT MEASURED (%s)\n", g.label.c_str(), why.c_str());
            status = kNotMeasured;
            continue;
        }
        double median = Median(subject);
        double fastest = g.atLeast && g.baselines.empty() ? *std::max_element(subject.begin(), subject.end())
                                                          : *std::min_element(subject.begin(), subject.end());
        if (!g.baselines.empty()) {
            // Against the fastest baseline: the least median time.
            double baseMedian = 0, baseFastest = 0;
            bool missing = false;
            for (const std::string& b : g.baselines) {
                const std::vector<double> base = reporter.Values(b, &why);
                if (base.empty()) {
                    missing = true;
                    break;
                }
                const double m = Median(base);
                if (baseMedian == 0 || m < baseMedian) {
                    baseMedian = m;
                    baseFastest = *std::min_element(base.begin(), base.end());
                }
            }
            if (missing || baseMedian <= 0 || median <= 0) {
                std::printf("%s: NOT MEASURED (%s)\n", g.label.c_str(), missing ? why.c_str() : "a row took no time");
                status = kNotMeasured;
                continue;
            }
            // Times: product / baseline. Rates (atLeast): product rate / baseline rate.
            if (g.atLeast) {
                median = baseMedian / median;
                fastest = baseFastest / fastest;
            } else {
                median /= baseMedian;
                fastest /= baseFastest;
            }
        } else {
            median *= g.scale;
            fastest *= g.scale;
        }
        const char* unit = g.unit.c_str();
        if (g.goal == 0) {  // reported only
            std::printf("%s: %.3g %s median, %.3g %s best\n", g.label.c_str(), median, unit, fastest, unit);
            continue;
        }
        const bool met = g.atLeast ? median >= g.goal : median <= g.goal;
        std::printf("%s: %.2f%s median, %.2f%s best (goal %s %.2f%s) %s\n", g.label.c_str(), median, unit, fastest,
                    unit, g.atLeast ? ">=" : "<=", g.goal, unit, met ? "met" : "NOT MET");
        if (!met && status == 0) status = kGoalMissed;
    }
    return status;
}

}  // namespace bench
