#pragma once

// The time of each benchmark of a run (ns; the mean when repeated), kept so that a bench can
// print its ratios after the table.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace nolvi {

class TimesReporter : public benchmark::ConsoleReporter {
public:
    enum class Clock { Real, Cpu };
    explicit TimesReporter(Clock clock = Clock::Real) : clock_(clock) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "mean")
                seconds[run.run_name.function_name] =
                    clock_ == Clock::Cpu ? run.GetAdjustedCPUTime() : run.GetAdjustedRealTime();
    }
    std::map<std::string, double> seconds;

private:
    Clock clock_;
};

}  // namespace nolvi
