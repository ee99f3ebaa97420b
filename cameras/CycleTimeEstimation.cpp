#include "cameras/CycleTimeEstimation.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <sstream>

#include "cameras/CamfeedError.h"
#include "library/processing/math/LineEstimator.h"
#include "library/processing/math/Vector.h"
#include "support/tracer/ScopeTrace.h"

namespace {

#undef CAMFEED_SOURCE
#define CAMFEED_SOURCE "CycleTimeEstimation"
constexpr std::uint32_t kWrap = 3145728000u;      // ticks in 128 s
constexpr std::uint32_t kHalfWrap = 1572864000u;  // threshold of the unwrapping
constexpr double kTicksPerSecond = 24576000.0;

// Continues a sequence past its first descent, which is taken as the wrap.
void unwrapFirstDescent(std::vector<double>& dates)
{
    for (std::size_t i = 1; i < dates.size(); ++i)
        if (dates[i] < dates[i - 1]) {
            for (std::size_t j = i; j < dates.size(); ++j) dates[j] += kWrap;
            return;
        }
}

struct Estimate {
    double offset, master, slave;
};

}  // namespace

unsigned long cycleTimeRegToTicks(unsigned long reg)
{
    const std::uint32_t r = static_cast<std::uint32_t>(reg);
    return ((r >> 25) * 8000u + ((r >> 12) & 0x1FFFu)) * 3072u + (r & 0xFFFu);
}

unsigned long ticksToCycleTimeReg(unsigned long ticks)
{
    const std::uint32_t t = static_cast<std::uint32_t>(ticks);
    return t + 1024u * (t / 3072u + 768u * (t / 24576000u));
}

unsigned long computeOffset(unsigned long master, unsigned long slave)
{
    if (master >= kWrap) CAMFEED_THROW("master is greater than nb_ticks_in_2_minutes");
    if (slave >= kWrap) CAMFEED_THROW("slave is greater than nb_ticks_in_2_minutes");
    return master >= slave ? master - slave : master - slave + kWrap;
}

void computeMasterAndSlaveDates(const std::vector<double>& masterSamples,
                                const std::vector<double>& slaveSamples, unsigned int nbRejected,
                                double& masterDate, double& slaveDate)
{
    if (masterSamples.size() != slaveSamples.size() + 1)
        CAMFEED_THROW(
            "invalid samples sizes (should be: masterSamples.size() == "
            "slaveSamples().size()+1");
    const std::size_t n = slaveSamples.size();
    // At least one estimate must be left to average.
    if (n == 0 || nbRejected >= 2 * n - 1)
        CAMFEED_THROW("too few samples for the estimates rejected");
    std::vector<double> m = masterSamples, s = slaveSamples;
    unwrapFirstDescent(m);
    unwrapFirstDescent(s);
    std::vector<Estimate> estimates;
    estimates.reserve(2 * n);
    for (std::size_t i = 0; i < n; ++i) {
        const double mid = (m[i] + m[i + 1]) / 2.0;
        double offset = mid - s[i];
        if (offset < 0.0) offset += kWrap;
        estimates.push_back({offset, mid, s[i]});
    }
    for (std::size_t i = 1; i < n; ++i) {
        const double smid = (s[i - 1] + s[i]) / 2.0;
        double offset = m[i] - smid;
        if (offset < 0.0) offset += kWrap;
        estimates.push_back({offset, m[i], smid});
    }
    std::stable_sort(estimates.begin(), estimates.end(),
                     [](const Estimate& a, const Estimate& b) { return a.offset < b.offset; });
    const std::size_t skipped = nbRejected / 2;
    const std::size_t taken = estimates.size() - nbRejected;
    double sumMaster = 0.0, sumSlave = 0.0;
    for (std::size_t k = skipped; k < skipped + taken; ++k) {
        sumMaster += estimates[k].master;
        sumSlave += estimates[k].slave;
    }
    masterDate = sumMaster / static_cast<double>(taken);
    slaveDate = sumSlave / static_cast<double>(taken);
    if (masterDate >= kWrap) masterDate -= kWrap;
    if (slaveDate >= kWrap) slaveDate -= kWrap;
}

void pushOffsetInOffsetsByMasterDateColl(double masterDate, unsigned long offset,
                                         OffsetsByMasterDate& coll, unsigned int maxSize)
{
    auto offset32 = static_cast<std::uint32_t>(offset);
    if (!coll.empty()) {
        const double lastDate = coll.back().first;
        const std::uint32_t lastOffset = static_cast<std::uint32_t>(coll.back().second);
        while (lastDate > masterDate) masterDate += kWrap;
        if (offset32 > lastOffset && offset32 - lastOffset > kHalfWrap) {
            for (auto& e : coll) e.second = static_cast<std::uint32_t>(e.second) + kWrap;
        } else if (lastOffset > offset32 && lastOffset - offset32 > kHalfWrap) {
            offset32 += kWrap;
        }
    }
    coll.emplace_back(masterDate, offset32);
    while (coll.size() > std::max(1u, maxSize)) coll.pop_front();
    while (coll.front().first >= kWrap)
        for (auto& e : coll) e.first -= kWrap;
    auto allAboveWrap = [&] {
        return std::all_of(coll.begin(), coll.end(), [](const auto& e) {
            return static_cast<std::uint32_t>(e.second) >= kWrap;
        });
    };
    while (allAboveWrap())
        for (auto& e : coll) e.second = static_cast<std::uint32_t>(e.second) + 0x44800000u;
}

std::pair<unsigned long, unsigned long> computeDriftAndOffset(const OffsetsByMasterDate& coll,
                                                              double slaveTicksInSecond)
{
    SCOPE_TRACE(tracer, g_CamfeedLogger, "computeDriftAndOffset(...)");
    if (coll.size() < 2)
        CAMFEED_THROW("collection offsetsByMasterDate contains less than 2 elements");
    std::vector<Vector> points;
    points.reserve(coll.size());
    for (const auto& e : coll) {
        Vector p(2);
        p[0] = e.first;
        p[1] = static_cast<double>(static_cast<std::uint32_t>(e.second));
        points.push_back(p);
    }
    LineEstimator line;
    line.setDataColl(points);
    // A fit without a direction, or a vertical line, gives no drift.
    if (!line.estim()) CAMFEED_THROW("no line fits the offsets by master date");
    const double theta = line.getEstimParams()[0];
    const double rho = line.getEstimParams()[1];
    const double cosTheta = std::cos(theta);
    if (std::fabs(cosTheta) < 1e-15)
        CAMFEED_THROW("the offsets by master date lie on a vertical line");
    const double slope = std::tan(theta);
    const double intercept = rho / cosTheta;
    const double drift = kTicksPerSecond * slope;
    double offset = intercept + (coll.back().first - slaveTicksInSecond) * slope + 0.5;
    offset = std::fmod(offset, static_cast<double>(kWrap));
    if (offset < 0.0) offset += kWrap;
    if (offset >= kWrap) offset -= kWrap;
    const unsigned long driftWord =
        drift >= 0.0
            ? static_cast<unsigned long>(std::trunc(drift + 0.5))
            : static_cast<unsigned long>(static_cast<long>(std::trunc(drift - 0.5)) + 0x1000000L);
    return {driftWord, static_cast<unsigned long>(offset)};
}
