/*
 * Stateless helpers for analysing the temperatures of two cameras, indexed 0 and 1, plus a third
 * slot for the sensor as a whole. Readings sit in tables of time in milliseconds and value, from
 * which sliding means, smoothed gradients and slopes are derived. Those figures feed the decisions
 * on warm-up, restart and range, and the two camera statuses are finally merged into one. All
 * tables, flags and statuses belong to the caller, and many functions return false to say that
 * their outputs hold nothing new.
 */
#include "detection/TemperatureCommon.h"

#include <boost/date_time/posix_time/conversion.hpp>
#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <chrono>
#include <cmath>
#include <vector>

#include "detection/AnalyzerLogger.h"
#include "library/processing/math/LineEstimator.h"
#include "platform/mishap/Error.h"
#include "platform/timekeep/WallClock.h"

namespace thcommon {

namespace {

[[noreturn]] void thRefuse(const std::string& message, int line, const char* file)
{
    throw ::Error(line, file, message, &g_analyzerLogger, 40000);
}

template <class V>
std::string thText(const char* text, V value)
{
    std::ostringstream os;
    // The classic locale keeps a decimal point and no digit grouping in messages, whatever global
    // locale the program has set.
    os.imbue(std::locale::classic());
    os << text << value;
    return os.str();
}

}  // namespace

const char* const summaryHeader = "CamId;Time;Temp;dT;dT2;tau;cWT;cStat;gWT;gStat";

log4cplus::Logger summaryLogger()
{
    return log4cplus::Logger::getInstance("Analyzer.Temperature.Resume");
}

boost::posix_time::ptime now()
{
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                        timekeep::wallNow().time_since_epoch())
                        .count();
    return boost::posix_time::from_time_t(0) + boost::posix_time::microseconds(us);
}

// A special time such as not_a_date_time yields 0, since no duration can be computed from it.
// Otherwise microseconds are cut to whole milliseconds, so 1999 us gives 1. The start must not be
// later than the end, because the result is unsigned.
uint32_t elapsedMs(const boost::posix_time::ptime& from, const boost::posix_time::ptime& to)
{
    if (from.is_special() || to.is_special()) return 0;
    return static_cast<uint32_t>((to - from).total_microseconds() / 1000);
}

void checkCamId(unsigned char camId, int line, const char* file)
{
    if (camId > 1) thRefuse(thText("Incorrect camId ", static_cast<int>(camId)), line, file);
}

void checkWorkingRange(double range, int line, const char* file)
{
    // Written as a negated comparison so that NaN, which fails every comparison, is refused too.
    if (!(range > 0)) thRefuse("temperature range should be > 0", line, file);
}

void checkValidRange(double tMin, double tMax, int line, const char* file)
{
    if (!(tMax > tMin)) thRefuse("tMax should be greater than tMin", line, file);
}

void checkGradientThresholds(double high, double low, int line, const char* file)
{
    if (!(high > 0)) thRefuse(thText("Incorrect fHighGradientThreshold ", high), line, file);
    if (!(low > 0)) thRefuse(thText("Incorrect fLowGradientThreshold ", low), line, file);
}

// The spacing is in seconds while table times are in milliseconds, hence the factor 0.001. Before
// the first analysis or the first reading nothing is too soon.
bool tooSoon(bool analysed, const Table<double>& raw, uint32_t time, double minSpacing)
{
    return analysed && !raw.empty() && (time - raw.back().first) * 0.001 < minSpacing;
}

// Tolerates readings up to 20% ahead of the nominal delay: with 1000 ms, 799 is too early and 800
// is accepted. With an empty table dTime is left untouched, so the caller must not rely on it
// then.
bool tooEarly(const Table<double>& raw, uint32_t time, unsigned long timeDelay, uint32_t& dTime)
{
    if (raw.empty()) return false;
    dTime = time - raw.back().first;
    return dTime < 0.8 * static_cast<double>(timeDelay);
}

// A missing reading is replaced by the other camera's last raw value, while this camera's invalid
// flag stays set. If both cameras are invalid, all three statuses become OutOfOrder. If only the
// other table is empty, the reading is dropped without a status change.
bool acceptReading(unsigned char camId, double& temperature, bool invalid[2],
                   const Table<double> raw[2], Status status[3])
{
    if (temperature != TemperatureHandlerR::NotATemperature) {
        invalid[camId] = false;
        return true;
    }
    invalid[camId] = true;
    const int other = 1 - camId;
    if (invalid[other]) {
        for (int i = 0; i < 3; ++i) status[i] = TemperatureHandlerR::OutOfOrder;
        return false;
    }
    if (raw[other].empty()) return false;
    temperature = lastValue(raw[other]);
    return true;
}

// The mean carries the time of the newest reading, not the middle of the window. A window of 3
// over 20, 21, 25 appends 22; until enough readings exist, mean keeps its old value.
bool appendSlidingMean(const Table<double>& raw, unsigned int window, Table<double>& slide,
                       double& mean)
{
    if (window == 0 || raw.size() < window) return false;
    double sum = 0.0;
    for (std::size_t i = raw.size() - window; i < raw.size(); ++i) sum += raw[i].second;
    mean = sum / window;
    slide.emplace_back(raw.back().first, mean);
    return true;
}

bool appendSmoothed(const Table<double>& dt, unsigned int n, uint32_t time, Table<double>& smooth)
{
    if (n == 0 || dt.size() < n) return false;
    double sum = 0.0;
    for (std::size_t i = dt.size() - n; i < dt.size(); ++i) sum += dt[i].second;
    smooth.emplace_back(time, sum / n);
    return true;
}

double gradient(const Table<double>& smooth, const Table<double>& dt)
{
    if (!smooth.empty()) return lastValue(smooth);
    if (!dt.empty()) return lastValue(dt);
    return 0.0;
}

// Compares the newest smoothed gradient with the one smoothSize - 1 entries back, or with its
// direct predecessor while the table is shorter than smoothSize. With 10 entries and smoothSize 4,
// entry 9 is compared with entry 6. The factor 1000 turns a change per millisecond into one per
// second.
double gradientSlope(const Table<double>& smooth, const Table<double>& dt, unsigned int smoothSize)
{
    const std::size_t n = smooth.size();
    if (n >= 2) {
        const std::size_t k = n < smoothSize ? n - 2 : n - smoothSize;
        return (smooth[n - 1].second - smooth[k].second) * 1000 /
               static_cast<uint32_t>(smooth[n - 1].first - smooth[k].first);
    }
    if (dt.size() > 1)
        return (dt.back().second - dt.front().second) * 1000 /
               static_cast<uint32_t>(dt.back().first - dt.front().first);
    return 0.0;
}

bool estimateLineAngle(const Table<double>& dt, unsigned int smoothSize, double& angle)
{
    if (dt.size() <= static_cast<std::size_t>(smoothSize) + 1) return false;
    const std::size_t last = dt.size() - 1;
    std::vector<Vector> points;
    // Collects the newest smoothSize + 1 points, latest first: with 6 entries and smoothSize 3,
    // indices 5 down to 2.
    for (std::size_t i = last; i + smoothSize >= last; --i) {
        Vector p(2);
        p[0] = dt[i].first * 0.001;
        p[1] = dt[i].second;
        points.push_back(p);
        if (i == 0) break;
    }
    LineEstimator line;
    if (points.size() < line.getNbMinData()) return false;
    line.setDataColl(points);
    if (!line.estim()) return false;
    angle = line.getEstimParams()[0];
    return true;
}

// Only gradients pointing the same way as the overall change of the sliding mean count, unless
// that change is zero. For a mean rising from 20 to 25 and gradients 0.2, -0.9, 0.5, the result is
// 0.5 at position 2. Ties keep the earliest, and posDtMax is unchanged when nothing qualifies.
void largestGradient(const Table<double>& slide, const Table<double>& smooth, double& dtMax,
                     int& posDtMax)
{
    const double diff = slide.empty() ? 0.0 : lastValue(slide) - slide.front().second;
    dtMax = 0.0;
    for (std::size_t i = 0; i < smooth.size(); ++i) {
        const double g = smooth[i].second;
        if ((g * diff > 0 || diff == 0) && std::fabs(g) > std::fabs(dtMax)) {
            dtMax = g;
            posDtMax = static_cast<int>(i);
        }
    }
}

// Valid limits are tested before the working range, so they win when both are exceeded. Values
// exactly on a limit count as inside.
Status classifyStable(double m, double reference, double tMin, double tMax, double workingRange)
{
    if (m > tMax) return TemperatureHandlerR::AboveValidRange;
    if (m < tMin) return TemperatureHandlerR::BelowValidRange;
    if (m > reference + workingRange) return TemperatureHandlerR::AboveWorkingRange;
    if (m < reference - workingRange) return TemperatureHandlerR::BelowWorkingRange;
    return TemperatureHandlerR::Idle;
}

unsigned int constantWarmLeft(unsigned int warmDelay, long firstTime, const Table<double>& raw)
{
    if (raw.empty()) return warmDelay;
    return warmDelay - since(raw.back().first, firstTime) / 1000;
}

// Accepted times are cut to whole seconds, so 95.7 gives 95. A refused 9000.4 reports 9000, and a
// non-finite result reports 0.
bool acceptModelTime(double x, unsigned int& warmingTime, long long& rejected)
{
    if (std::isfinite(x) && x < 7200) {
        warmingTime = static_cast<unsigned int>(x);
        return true;
    }
    // Past 2^62 the integer is only a marker of a time far too long.
    rejected = std::isfinite(x) ? static_cast<long long>(std::fmin(x, 4.6e18)) : 0;
    return false;
}

bool restartWarmUp(const Table<double>& slide, double g, double& dtMax, double& dtRef,
                   int& posDtMax, unsigned int& warmingTime)
{
    const std::size_t n = slide.size();
    if (n <= 6) return false;
    // None of the last three steps of the sliding mean may run against the sign of dtMax; flat
    // steps pass.
    for (std::size_t later = n - 3; later < n; ++later)
        if ((slide[later - 1].second - slide[later].second) * dtMax > 0) return false;
    const double d = std::fabs(dtMax - dtRef);
    // The gradient must have left dtRef by more than half the distance between dtMax and dtRef:
    // with 0.8 and 0.2, 0.55 restarts but 0.45 does not. A restart makes both equal, so d == 0
    // blocks another until they differ again.
    if (d == 0 || std::fabs(g - dtRef) <= d / 2) return false;
    dtMax = g;
    dtRef = g;
    posDtMax = static_cast<int>(n - 1);
    warmingTime = TemperatureHandlerR::UnknownUI;
    return true;
}

// Relies on the order of the Status enumerators: a camera with unknown time but a status below
// Warming is ignored in favour of the other. If an unknown time still matters, the sensor's
// present value is kept; otherwise the slower camera decides, so 120 and 90 give 120.
unsigned int sensorWarmingTime(const unsigned int w[3], const Status s[3])
{
    const unsigned int unknown = TemperatureHandlerR::UnknownUI;
    if (w[0] == unknown && s[0] < TemperatureHandlerR::Warming) return w[1];
    if (w[1] == unknown && s[1] < TemperatureHandlerR::Warming) return w[0];
    if (w[0] == unknown || w[1] == unknown) return w[2];
    return w[0] > w[1] ? w[0] : w[1];
}

// The first status in the priority list held by either camera wins, and the flag swaps the two
// warming states. Idle needs both cameras, so one Idle and one AboveWorkingRange give
// AboveWorkingRange. When no rule matches, sensor is left alone.
bool combineStatuses(Status s0, Status s1, bool warmingAgainBeforeWarming, Status& sensor)
{
    using H = TemperatureHandlerR;
    const auto either = [&](Status s) { return s0 == s || s1 == s; };
    const Status order[] = {
        H::Analysing,
        warmingAgainBeforeWarming ? H::WarmingAgain : H::Warming,
        warmingAgainBeforeWarming ? H::Warming : H::WarmingAgain,
        H::OutOfOrder,
    };
    for (Status s : order)
        if (either(s)) {
            sensor = s;
            return true;
        }
    if (s0 == H::Idle && s1 == H::Idle) {
        sensor = H::Idle;
        return true;
    }
    for (Status s :
         {H::AboveValidRange, H::BelowValidRange, H::AboveWorkingRange, H::BelowWorkingRange})
        if (either(s)) {
            sensor = s;
            return true;
        }
    return false;
}

void countDown(unsigned int warmDelay, uint32_t secondsSinceFirst, Status status[3],
               unsigned int warmingTime[3])
{
    for (int i = 0; i < 3; ++i) {
        // The strict comparison keeps the unsigned subtraction above zero: a delay of 60 after 45
        // seconds leaves 15, and at 60 the slot turns Idle. Statuses are not touched while time
        // remains.
        if (warmDelay > secondsSinceFirst) {
            warmingTime[i] = warmDelay - secondsSinceFirst;
        } else {
            status[i] = TemperatureHandlerR::Idle;
            warmingTime[i] = 0;
        }
    }
}

}  // namespace thcommon
