#pragma once

// Runs the registered benchmarks and prints the ratio of named pairs (ours / baseline).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace LumoBench {

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && r.iterations > 0) {
                perIteration_[r.benchmark_name()] = r.GetAdjustedRealTime();
                seconds_[r.benchmark_name()] =
                    r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
            }
        ConsoleReporter::ReportRuns(runs);
    }
    double Time(const std::string& name) const {
        auto it = perIteration_.find(name);
        return it == perIteration_.end() ? 0.0 : it->second;
    }

    //! Seconds per iteration, 0 when the benchmark did not run.
    double Seconds(const std::string& name) const {
        auto it = seconds_.find(name);
        return it == seconds_.end() ? 0.0 : it->second;
    }

  private:
    std::map<std::string, double> perIteration_;
    std::map<std::string, double> seconds_;
};

//! pairs: {ours, baseline, goal (0 for none)}
struct Pair {
    std::string ours, baseline;
    double goal;
};

//! A rate: what one iteration of the benchmark does, in units, per second.
struct Rate {
    std::string benchmark;
    double unitsPerIteration;
    std::string unit;
    double goal;  //!< at least this many per second (0 for none)
};

inline int RunWithRatios(int argc, char** argv, const std::vector<Pair>& pairs,
                         const std::vector<Rate>& rates = {}) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const Pair& p : pairs) {
        const double a = reporter.Time(p.ours), b = reporter.Time(p.baseline);
        if (a <= 0 || b <= 0) continue;
        std::printf("ratio %s / %s = %.2f", p.ours.c_str(), p.baseline.c_str(), a / b);
        if (p.goal > 0)
            std::printf("  (goal: within %.2f%s)", p.goal, a / b <= p.goal ? ", met" : ", NOT met");
        std::printf("\n");
    }
    for (const Rate& r : rates) {
        const double seconds = reporter.Seconds(r.benchmark);
        if (seconds <= 0) continue;
        const double perSecond = r.unitsPerIteration / seconds;
        std::printf("rate %s = %.0f %s/s", r.benchmark.c_str(), perSecond, r.unit.c_str());
        if (r.goal > 0)
            std::printf("  (goal: at least %.0f%s)", r.goal,
                        perSecond >= r.goal ? ", met" : ", NOT met");
        std::printf("\n");
    }
    benchmark::Shutdown();
    return 0;
}

}  // namespace LumoBench
