#pragma once
// Every figure a benchmark program prints is a wall-clock time beside a physical reference measured
// in the same run (the same query in-process, a bare loopback round trip, the list query alone), so
// a busy machine slows both sides. This reporter prints the console table as usual and then one
// line per pair: subject, reference, their ratio and the target the ratio should stay under.
//
//   ratio  list via server / in-process    128.4 ms / 74.1 ms = 1.73   (target <= 1.20)

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace arap::bench {

struct RatioPair {
    std::string what;       // what the ratio tells, in words
    std::string subject;    // benchmark name without the run options ("BM_List/10000")
    std::string reference;  // the physical reference's name
    double target = 0;      // the ratio should be at most this; 0 when no target is set
};

// The seconds per iteration of a run (wall-clock).
inline double secondsPerIteration(const benchmark::BenchmarkReporter::Run& r) {
    return r.iterations > 0 ? r.real_accumulated_time / double(r.iterations) : 0;
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(std::vector<RatioPair> pairs) : m_pairs(std::move(pairs)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        benchmark::ConsoleReporter::ReportRuns(runs);
        // With repetitions the median of them stands for the benchmark (a busy machine only ever
        // slows a run down); without, the one run.
        for (const Run& r : runs) {
            if (r.error_occurred) continue;
            std::string name = r.run_name.function_name;
            if (!r.run_name.args.empty()) name += "/" + r.run_name.args;
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
                m_seconds[name] = secondsPerIteration(r);
                m_median.insert(name);
            } else if (r.run_type == Run::RT_Iteration && !m_median.count(name)) {
                m_seconds[name] = secondsPerIteration(r);
            }
        }
    }

    void Finalize() override {
        benchmark::ConsoleReporter::Finalize();
        bool header = false;
        for (const RatioPair& p : m_pairs) {
            const auto s = m_seconds.find(p.subject), ref = m_seconds.find(p.reference);
            if (s == m_seconds.end() || ref == m_seconds.end() || ref->second <= 0) continue;
            if (!header) {
                std::printf("\nwall-clock ratios (subject / reference, measured in this run)\n");
                header = true;
            }
            const double ratio = s->second / ref->second;
            std::printf("ratio  %-46s %10s / %-10s = %6.2f", p.what.c_str(), human(s->second).c_str(),
                        human(ref->second).c_str(), ratio);
            if (p.target > 0) std::printf("   (target <= %.2f: %s)", p.target, ratio <= p.target ? "met" : "not met");
            std::printf("\n");
        }
        std::fflush(stdout);
    }

private:
    static std::string human(double seconds) {
        char buf[32];
        if (seconds >= 1) std::snprintf(buf, sizeof buf, "%.3f s", seconds);
        else if (seconds >= 1e-3) std::snprintf(buf, sizeof buf, "%.2f ms", seconds * 1e3);
        else std::snprintf(buf, sizeof buf, "%.1f us", seconds * 1e6);
        return buf;
    }
    std::vector<RatioPair> m_pairs;
    std::map<std::string, double> m_seconds;
    std::set<std::string> m_median;  // names whose figure is the median of repetitions
};

// Runs the registered benchmarks with the ratio reporter; for main().
inline int runWithRatios(int* argc, char** argv, std::vector<RatioPair> pairs) {
    benchmark::Initialize(argc, argv);
    RatioReporter reporter(std::move(pairs));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

}  // namespace arap::bench
