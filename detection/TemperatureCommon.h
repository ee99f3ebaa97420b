#pragma once

// Internal to the temperature handlers of this library: the time base, the
// checks, the record writer and the table rules that both handlers follow.
// The callers pass what differs between them.

#include <log4cplus/logger.h>

#include <boost/date_time/posix_time/ptime.hpp>
#include <cstddef>
#include <cstdint>
#include <locale>
#include <sstream>

#include "detection/TemperatureHandlerR.h"

// One record on a logger, built in a fresh classic-locale stream with its
// defaults (6 significant digits, booleans as 1 or 0) and only when the
// logger is enabled for the level: TEMPERATURE_LOG(logger, level, "a;" << x).
#define TEMPERATURE_LOG(logger, level, streamed)                                        \
    do {                                                                                \
        if ((logger).isEnabledFor(level)) {                                             \
            std::ostringstream temperatureLogText_;                                     \
            temperatureLogText_.imbue(std::locale::classic());                          \
            temperatureLogText_ << streamed;                                            \
            (logger).forcedLog((level), temperatureLogText_.str(), __FILE__, __LINE__); \
        }                                                                               \
    } while (0)

// The same record at a given site (file and line of the operation).
#define TEMPERATURE_LOG_AT(site, logger, level, streamed)                                     \
    do {                                                                                      \
        if ((logger).isEnabledFor(level)) {                                                   \
            std::ostringstream temperatureLogText_;                                           \
            temperatureLogText_.imbue(std::locale::classic());                                \
            temperatureLogText_ << streamed;                                                  \
            (logger).forcedLog((level), temperatureLogText_.str(), (site).file, (site).line); \
        }                                                                                     \
    } while (0)

// The file and line of the calling operation.
#define TEMPERATURE_SITE (::thcommon::Site{__FILE__, __LINE__})

// "Incorrect camId " for a camera other than 0 and 1, at the caller's line.
#define TEMPERATURE_CHECK_CAM(camId) ::thcommon::checkCamId((camId), __LINE__, __FILE__)

class TemperatureHandler;

namespace thcommon {

// Where an operation was called from: its errors and records carry it.
struct Site {
    const char* file;  // a literal: Error keeps the pointer
    int line;
};

using Status = TemperatureHandlerR::TempStatus;
template <class V>
using Table = std::deque<std::pair<uint32_t, V>>;

// The detail logger "Analyzer.Temperature.Local" of each handler's source,
// obtained when the library is loaded.
log4cplus::Logger& detailLogger(const TemperatureHandlerR&);
log4cplus::Logger& detailLogger(const TemperatureHandler&);
// The summary logger, looked up by name at each write.
log4cplus::Logger summaryLogger();
// Its header line.
extern const char* const summaryHeader;

// The process wall time (UTC) with microseconds.
boost::posix_time::ptime now();
// Milliseconds from `from` to `to`, truncated toward zero, modulo 2^32.
uint32_t elapsedMs(const boost::posix_time::ptime& from, const boost::posix_time::ptime& to);
// later - earlier modulo 2^32 (earlier may be NotATime).
inline uint32_t since(uint32_t later, long earlier)
{
    return later - static_cast<uint32_t>(earlier);
}

// Refusals, thrown as Error at the caller's line and file on "Analyzer".
void checkCamId(unsigned char camId, int line, const char* file);
void checkWorkingRange(double range, int line, const char* file);
void checkValidRange(double tMin, double tMax, int line, const char* file);
void checkGradientThresholds(double high, double low, int line, const char* file);

inline double lastValue(const Table<double>& t)
{
    return t.back().second;
}
template <class V>
void cutFront(Table<V>& t, std::size_t size)
{
    while (t.size() > size) t.pop_front();
}

// An analysed camera's reading less than minSpacing seconds after its last
// raw sample.
bool tooSoon(bool analysed, const Table<double>& raw, uint32_t time, double minSpacing);
// A reading less than 0.8 x timeDelay ms after the last raw sample; dTime
// receives that time difference.
bool tooEarly(const Table<double>& raw, uint32_t time, unsigned long timeDelay, uint32_t& dTime);

// A reading of camera camId in the public intake: a valid one clears the
// camera's invalid flag. NotATemperature sets it and takes the other camera's
// last raw reading instead; false when there is none, or when both cameras
// are invalid (every status then OutOfOrder).
bool acceptReading(unsigned char camId, double& temperature, bool invalid[2],
                   const Table<double> raw[2], Status status[3]);

// With `window` raw samples or more: appends (time of the newest, mean of the
// last `window`) to slide, writes the mean and returns true.
bool appendSlidingMean(const Table<double>& raw, unsigned int window, Table<double>& slide,
                       double& mean);
// With n gradient estimates or more: appends (time, mean of the last n).
bool appendSmoothed(const Table<double>& dt, unsigned int n, uint32_t time, Table<double>& smooth);

// The last smoothed gradient, else the last estimate, else 0.
double gradient(const Table<double>& smooth, const Table<double>& dt);
// Slope of the smoothed gradients over the last smoothSize of them (over the
// whole estimate table when fewer than 2 are smoothed), per second.
double gradientSlope(const Table<double>& smooth, const Table<double>& dt, unsigned int smoothSize);
// Angle of the line through the last smoothSize + 1 estimates (s, value);
// false with smoothSize + 1 estimates or fewer, or when the fit fails.
bool estimateLineAngle(const Table<double>& dt, unsigned int smoothSize, double& angle);

// The largest smoothed gradient in the direction of the whole change of the
// sliding means (any direction when there is none) and its position.
void largestGradient(const Table<double>& slide, const Table<double>& smooth, double& dtMax,
                     int& posDtMax);

// Status of a stable camera whose sliding mean is m; every bound inclusive.
Status classifyStable(double m, double reference, double tMin, double tMax, double workingRange);

// Warming time left in constant-warm mode, counted from the first kept
// sample to the newest raw sample of the camera (unsigned 32-bit).
unsigned int constantWarmLeft(unsigned int warmDelay, long firstTime, const Table<double>& raw);

// A warming time x (s) from the warm-up model: below 2 hours it becomes the
// warming time (truncated). Otherwise the warming time stays, and `rejected`
// is x as an integer for the record (0 when x is not finite).
bool acceptModelTime(double x, unsigned int& warmingTime, long long& rejected);

// No warm-up model applies: the warm-up restarts from gradient g when the last
// three steps of the sliding means go the way of the largest gradient and g
// has moved more than half-way from the reference to it. True when it
// restarted (warming time unknown).
bool restartWarmUp(const Table<double>& slide, double g, double& dtMax, double& dtRef,
                   int& posDtMax, unsigned int& warmingTime);

// Warming time of the sensor from the cameras' (w, s: cameras 0 and 1, then
// the sensor's current value).
unsigned int sensorWarmingTime(const unsigned int w[3], const Status s[3]);

// Sensor status of the camera statuses s0, s1: the first of Analysing,
// Warming/WarmingAgain (in the order given), OutOfOrder, both Idle, then the
// ranges. False when none applies.
bool combineStatuses(Status s0, Status s1, bool warmingAgainBeforeWarming, Status& sensor);

// Constant-warm count-down at `secondsSinceFirst`: the warming times become
// what is left of warmDelay, or everything turns Idle with 0 s.
void countDown(unsigned int warmDelay, uint32_t secondsSinceFirst, Status status[3],
               unsigned int warmingTime[3]);

}  // namespace thcommon
