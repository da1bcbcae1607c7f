#pragma once

// Runs the registered benchmarks and prints the ratio of named pairs (ours / baseline).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace LumoBench {

// Keeps every repetition's time of each benchmark; a ratio compares the medians, so that one
// disturbed repetition does not decide it.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && r.iterations > 0) {
                const std::string name = WithoutRepeats(r.benchmark_name());
                perIteration_[name].push_back(r.GetAdjustedRealTime());
                seconds_[name].push_back(r.GetAdjustedRealTime() /
                                         benchmark::GetTimeUnitMultiplier(r.time_unit));
            }
        ConsoleReporter::ReportRuns(runs);
    }
    //! The median time per iteration in the benchmark's unit, 0 when it did not run.
    double Time(const std::string& name) const { return Median(perIteration_, name); }
    //! The median seconds per iteration, 0 when the benchmark did not run.
    double Seconds(const std::string& name) const { return Median(seconds_, name); }
    //! How many repetitions a figure is the median of.
    std::size_t Runs(const std::string& name) const {
        auto it = perIteration_.find(name);
        return it == perIteration_.end() ? 0 : it->second.size();
    }

  private:
    // "Name/repeats:5" is named as "Name" in the pairs.
    static std::string WithoutRepeats(std::string name) {
        const std::size_t at = name.find("/repeats:");
        if (at != std::string::npos) name.erase(at, name.find('/', at + 1) - at);
        return name;
    }
    using Times = std::map<std::string, std::vector<double>>;
    static double Median(const Times& times, const std::string& name) {
        auto it = times.find(name);
        if (it == times.end() || it->second.empty()) return 0.0;
        std::vector<double> sorted = it->second;
        std::sort(sorted.begin(), sorted.end());
        const std::size_t n = sorted.size();
        return n % 2 == 1 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
    }
    Times perIteration_;
    Times seconds_;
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
        const std::size_t runs = std::min(reporter.Runs(p.ours), reporter.Runs(p.baseline));
        if (runs > 1) std::printf(" (medians of %zu runs)", runs);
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
