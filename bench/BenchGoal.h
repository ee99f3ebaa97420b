#pragma once

// The closing table of `make bench` (scripts/run-benchmarks): every goal that
// a benchmark judges is also printed as one line
//   bench-goal<TAB><what><TAB><figure><TAB><goal><TAB><met|NOT met><TAB><page>
// which the script takes out of the program's output and gathers, a row per
// goal, into the table it ends with. The page, where given, is the document
// that says why the goal is not met by design.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

namespace benchgoal {

// Prints the row; returns `met`.
inline bool row(const std::string& what, const std::string& figure, const std::string& goal,
                bool met, const std::string& page = std::string())
{
    std::printf("bench-goal\t%s\t%s\t%s\t%s\t%s\n", what.c_str(), figure.c_str(), goal.c_str(),
                met ? "met" : "NOT met", page.c_str());
    std::fflush(stdout);
    return met;
}

// `value` with `decimals` decimals and the unit after it ("1.25", "3.40 ms").
inline std::string figure(double value, int decimals, const char* unit = "")
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f%s%s", decimals, value, *unit ? " " : "", unit);
    return text;
}

// The common forms: at most / at least / below a bound.
inline bool atMost(const std::string& what, double value, double bound, int decimals,
                   const char* unit = "", const std::string& page = std::string())
{
    return row(what, figure(value, decimals, unit), "<= " + figure(bound, decimals, unit),
               value <= bound, page);
}

inline bool atLeast(const std::string& what, double value, double bound, int decimals,
                    const char* unit = "", const std::string& page = std::string())
{
    return row(what, figure(value, decimals, unit), ">= " + figure(bound, decimals, unit),
               value >= bound, page);
}

inline bool below(const std::string& what, double value, double bound, int decimals,
                  const char* unit = "", const std::string& page = std::string())
{
    return row(what, figure(value, decimals, unit), "< " + figure(bound, decimals, unit),
               value < bound, page);
}

// `what`: `ms` / `referenceMs` at most `bound`; no row when either is missing.
inline void ratioAtMost(const std::string& what, double ms, double referenceMs, double bound,
                        const std::string& page = std::string())
{
    if (ms > 0 && referenceMs > 0) atMost(what, ms / referenceMs, bound, 2, "", page);
}

// The console's reporter that also keeps each benchmark's real time per
// iteration (ms) and counters by its name and arguments ("Echo/18/27"), for
// the rows a program computes from Google Benchmark's own figures.
class Collector : public benchmark::ConsoleReporter {
public:
    // Colours on a terminal only, as Google Benchmark's own reporter has them.
    Collector() : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred ||
                (r.run_type != Run::RT_Iteration && r.aggregate_name != "median"))
                continue;
            std::string name = r.run_name.function_name;
            if (!r.run_name.args.empty()) name += "/" + r.run_name.args;
            _ms[name] =
                r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit) * 1e3;
            for (const auto& c : r.counters) _counters[name][c.first] = c.second.value;
        }
    }
    // 0 when the benchmark did not run.
    double ms(const std::string& name) const
    {
        const auto it = _ms.find(name);
        return it == _ms.end() ? 0.0 : it->second;
    }
    double counter(const std::string& name, const std::string& counter) const
    {
        const auto it = _counters.find(name);
        if (it == _counters.end()) return 0.0;
        const auto c = it->second.find(counter);
        return c == it->second.end() ? 0.0 : c->second;
    }

private:
    std::map<std::string, double> _ms;
    std::map<std::string, std::map<std::string, double>> _counters;
};

}  // namespace benchgoal
