/*
 * Follows the warm-up of a two-camera head: sliding means of the readings give finite-difference
 * gradients, smoothed gradients show whether a camera is stable, and a decay fitted to them gives
 * the warming time left. Work common to both handlers goes to the Alike template, instantiated
 * here for TemperatureHandler; the gradient tables, the stability test and the fit are written out
 * below. In the three-slot arrays 0 and 1 are the cameras and 2 is the sensor. updateTables has to
 * run before the stability and warming-time steps, because they read the tables it extends.
 */
#include "detection/TemperatureHandler.h"

#include <log4cplus/logger.h>
#include <log4cplus/loglevel.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "detection/AnalyzerLogger.h"
#include "detection/TemperatureAlike.h"
#include "detection/TemperatureCommon.h"
#include "library/processing/math/LineEstimator.h"
#include "library/processing/math/Vector.h"

using thcommon::lastValue;

namespace {

using EarlierAlike = thcommon::Alike<TemperatureHandler>;

// The detail logger of this handler.
log4cplus::Logger earlierDetailLogger =
    log4cplus::Logger::getInstance("Analyzer.Temperature.Local");

constexpr int kEarlierInfo = log4cplus::INFO_LOG_LEVEL;
constexpr int kEarlierDebug = log4cplus::DEBUG_LOG_LEVEL;

// Readings of an analysed camera come at least this far apart, s.
constexpr double kEarlierSpacing = 25.0;

// Position of the newest entry not after `time`, the oldest one when every
// kept entry is later.
std::size_t earlierNotAfter(const std::deque<std::pair<uint32_t, double>>& t, uint32_t time)
{
    // The index is tested before it is decremented, so the unsigned counter stops cleanly after
    // entry 0. With entries at 1000, 2000 and 3000 ms and a time of 2500, the walk rejects 3000
    // and returns position 1.
    for (std::size_t i = t.size(); i-- > 0;)
        if (t[i].first <= time) return i;
    // An empty table also gives 0, so a caller must know that the table has entries before it
    // indexes with the result.
    return 0;
}

}  // namespace

// The argument is not read; its type alone selects this overload over the one for
// TemperatureHandlerR.
log4cplus::Logger& thcommon::detailLogger(const TemperatureHandler&)
{
    return earlierDetailLogger;
}

// ---- construction, configuration, queries ---------------------------------

TemperatureHandler::TemperatureHandler()
{
    setSlidingWindow(1);
    log4cplus::Logger summary = thcommon::summaryLogger();
    // Every default-constructed handler writes the header line, provided the summary logger is
    // enabled for INFO.
    TEMPERATURE_LOG(summary, kEarlierInfo, thcommon::summaryHeader);
}

// Copies are member by member: the tables, statuses and times are duplicated, so the copy
// continues from the same history independently. No header line is written for it.
TemperatureHandler::TemperatureHandler(const TemperatureHandler& other) = default;
TemperatureHandler& TemperatureHandler::operator=(const TemperatureHandler& other) = default;
TemperatureHandler::~TemperatureHandler() = default;

void TemperatureHandler::resetTemperatureData(unsigned char camId)
{
    // TEMPERATURE_SITE expands here, so what the shared code reports carries this file and line
    // instead of those of the template.
    EarlierAlike::reset(*this, camId, TEMPERATURE_SITE);
}

void TemperatureHandler::setTimeDelay(unsigned long ms)
{
    // Stored as given, in milliseconds, without a check or a record.
    _nTimeDelay = ms;
}

void TemperatureHandler::setItWarm()
{
    // checkTemperatureStable reads this flag and, early in the run, lets it override the gradient
    // test.
    _bItWarm = true;
}

void TemperatureHandler::setSlidingWindow(unsigned short n)
{
    EarlierAlike::slidingWindow(*this, n, TEMPERATURE_SITE);
}

void TemperatureHandler::setAnalysisDelay(unsigned int seconds)
{
    EarlierAlike::analysisDelay(*this, seconds, TEMPERATURE_SITE);
}

void TemperatureHandler::setWarmDelay(unsigned int seconds)
{
    EarlierAlike::warmDelay(*this, seconds, TEMPERATURE_SITE);
}

void TemperatureHandler::setWorkingTemperatureRange(double range)
{
    EarlierAlike::workingRange(*this, range, TEMPERATURE_SITE);
}

void TemperatureHandler::setValidTemperatureRange(double tMin, double tMax)
{
    EarlierAlike::validRange(*this, tMin, tMax, TEMPERATURE_SITE);
}

void TemperatureHandler::setTempGradientThresholds(double high, double low)
{
    // Arguments are per hour while the members hold degrees per second: the initial 0.0022 and
    // 0.0011 correspond to 7.92 and 3.96 degrees per hour.
    EarlierAlike::thresholds(*this, high, low, TEMPERATURE_SITE);
}

void TemperatureHandler::checkReference(double t) const
{
    // Both limits are themselves allowed: with the initial range, 0 and 70 pass and 70.1 is
    // refused. The test uses the range in force at the call, so a new valid range has to be set
    // before a reference that needs it.
    if (t < _dTMin || t > _dTMax) {
        std::ostringstream message;
        message.imbue(std::locale::classic());
        message << "reference Temperature out of limits " << t;
        ANALYZER_THROW(message.str());
    }
}

void TemperatureHandler::setReferenceTemperature(double t)
{
    // The check comes before the store, so a refused value leaves the former reference in place.
    // Slot 2 addresses the sensor.
    checkReference(t);
    EarlierAlike::reference(*this, 2, t, TEMPERATURE_SITE);
}

void TemperatureHandler::setReferenceTemperature(unsigned char camId, double t)
{
    // This must come first: it keeps out camera number 2, which the shared setter takes as the
    // sensor.
    TEMPERATURE_CHECK_CAM(camId);
    checkReference(t);
    EarlierAlike::reference(*this, camId, t, TEMPERATURE_SITE);
}

void TemperatureHandler::useConstantWarm(bool on)
{
    EarlierAlike::constantWarm(*this, on, TEMPERATURE_SITE);
}

void TemperatureHandler::temperatureCheckEnabled(bool on)
{
    EarlierAlike::checkEnabled(*this, on, TEMPERATURE_SITE);
}

TemperatureHandler::TempStatus TemperatureHandler::getTemperatureStatus() const
{
    return _status[2];
}

TemperatureHandler::TempStatus TemperatureHandler::getTemperatureStatus(unsigned char camId) const
{
    return EarlierAlike::status(*this, camId, TEMPERATURE_SITE);
}

double TemperatureHandler::getTemperature() const
{
    return _dTemperature[2];
}

double TemperatureHandler::getTemperature(unsigned char camId) const
{
    return EarlierAlike::temperature(*this, camId, TEMPERATURE_SITE);
}

double TemperatureHandler::getCurrentTemperature(unsigned char camId) const
{
    return EarlierAlike::currentTemperature(*this, camId, TEMPERATURE_SITE);
}

double TemperatureHandler::getCurrentTemperature() const
{
    // Averages what getTemperature(camId) returns, not getCurrentTemperature(camId): 20 and 22
    // give 21.
    return (getTemperature(1) + getTemperature(0)) * 0.5;
}

double TemperatureHandler::getReferenceTemperature(unsigned char camId) const
{
    return EarlierAlike::referenceTemperature(*this, camId, TEMPERATURE_SITE);
}

double TemperatureHandler::getMaxDiffToRef() const
{
    return EarlierAlike::maxDiffToRef(*this);
}

bool TemperatureHandler::isTemperatureCheckEnabled() const
{
    return _bCheckEnabled;
}

long TemperatureHandler::getTimeFromFirstTemperature() const
{
    return EarlierAlike::timeFromFirst(*this);
}

long TemperatureHandler::getTimeToIdle()
{
    // The handler is passed as modifiable and the method is not const, so do not treat this query
    // as a pure read.
    return EarlierAlike::timeToIdle(*this, TEMPERATURE_SITE);
}

// ---- readings and their tables --------------------------------------------

TemperatureHandler::TempStatus TemperatureHandler::addTemperatureData(unsigned char camId,
                                                                      double temperature)
{
    return EarlierAlike::publicReading(*this, camId, temperature, kEarlierSpacing,
                                       TEMPERATURE_SITE);
}

TemperatureHandler::TempStatus TemperatureHandler::addTemperatureData(unsigned char camId,
                                                                      double temperature,
                                                                      uint32_t time)
{
    // For a reading whose elapsed time is already known, in the milliseconds that stamp the table
    // entries.
    return EarlierAlike::givenReading(*this, camId, temperature, time, kEarlierSpacing,
                                      TEMPERATURE_SITE);
}

void TemperatureHandler::updateTables(unsigned char camId, uint32_t time, double temperature)
{
    // The raw reading is handed over first: the steps below start from the sliding means, and this
    // method itself appends only gradients.
    EarlierAlike::takeRaw(*this, camId, time, temperature, TEMPERATURE_SITE);
    const Table<double>& slide = _camSlideData[camId];
    Table<double>& dt = _camDt[camId];
    Table<double>& smooth = _camDtSmooth[camId];

    // The finite difference of the last two sliding means, per second.
    const std::size_t n = slide.size();
    // One mean gives no gradient. The span is an unsigned difference, so it stays right when the
    // millisecond counter wraps. Means of 20.0 at 30000 ms and 20.3 at 60000 ms give 0.3 / 30 =
    // 0.01 degrees per second.
    if (n > 1) {
        const uint32_t span = slide[n - 1].first - slide[n - 2].first;
        dt.emplace_back(time, (slide[n - 1].second - slide[n - 2].second) / (span * 0.001));
        thcommon::cutFront(dt, _nTableSize);
    }
    // Until there are _nSmoothSize estimates nothing is smoothed, and the extremes below are left
    // as they are.
    if (!thcommon::appendSmoothed(dt, _nSmoothSize, time, smooth)) return;

    // The largest gradient of the warm-up under way, and the smallest since.
    const double g = lastValue(smooth);
    // Position -1 means that no largest gradient is being followed.
    if (_nPosDtMax[camId] == -1) return;
    // The sensor's status selects the threshold here, whereas checkTemperatureStable goes by the
    // camera's own status.
    const double threshold = _status[2] == Warming || _status[2] == Analysing
                                 ? _dLowGradientThreshold
                                 : _dHighGradientThreshold;
    double& dtMax = _dDtMax[camId];
    // The product demands the same sign, so cooling cannot replace the maximum of a heating phase,
    // and a maximum of 0 stays 0. From 0.004, a gradient of 0.005 takes over and -0.006 is
    // ignored. An equal gradient also takes over, which moves the position to the newest entry.
    if (g * dtMax > 0 && std::fabs(g) >= std::fabs(dtMax) && std::fabs(g) > threshold) {
        dtMax = g;
        _nPosDtMax[camId] = static_cast<int>(smooth.size() - 1);
    }
    if (g * dtMax > 0 && std::fabs(_dDtRef[camId]) > std::fabs(g)) _dDtRef[camId] = g;
}

double TemperatureHandler::getDT(unsigned char camId) const
{
    return thcommon::gradient(_camDtSmooth[camId], _camDt[camId]);
}

double TemperatureHandler::getD2TInst(unsigned char camId) const
{
    // The smoothed gradients are preferred; the plain estimates serve while fewer than two are
    // smoothed, and 0 is returned when neither table has two entries.
    for (const Table<double>* t : {&_camDtSmooth[camId], &_camDt[camId]}) {
        const std::size_t n = t->size();
        if (n < 2) continue;
        const uint32_t span = (*t)[n - 1].first - (*t)[n - 2].first;
        // The factor 1000 turns per millisecond into per second: a fall from 0.004 to 0.003 over
        // 30000 ms gives about -0.000033 degrees per second squared.
        return ((*t)[n - 1].second - (*t)[n - 2].second) * 1000 / span;
    }
    return 0.0;
}

double TemperatureHandler::getD2T(unsigned char camId) const
{
    // Spans several entries where getD2TInst uses two; computeWarmingTime relies on its sign to
    // tell a decaying gradient.
    return thcommon::gradientSlope(_camDtSmooth[camId], _camDt[camId], _nSmoothSize);
}

double TemperatureHandler::getDTMinute(unsigned char camId) const
{
    const Table<double>& raw = _camRawData[camId];
    const std::size_t n = raw.size();
    if (n < 2) return 0.0;
    // Walks back until an entry is more than 55 s older than the newest, or the oldest entry is
    // reached. With samples at 0, 30, 60 and 90 s it stops at 30 s, a span of 60 s. A short table
    // gives a shorter span, which the division takes into account.
    std::size_t k = n - 2;
    while (k > 0 && static_cast<uint32_t>(raw[n - 1].first - raw[k].first) <= 55000) --k;
    const uint32_t span = raw[n - 1].first - raw[k].first;
    return (raw[n - 1].second - raw[k].second) * 1000 / span;
}

bool TemperatureHandler::robustDt2(unsigned char camId, double& result)
{
    // The result is an angle, not a slope, and counts only when true is returned; with a smoothing
    // size of 5 that takes at least 7 estimates.
    return thcommon::estimateLineAngle(_camDt[camId], _nSmoothSize, result);
}

// ---- decisions ------------------------------------------------------------

void TemperatureHandler::updateMeanTemperature(unsigned char camId)
{
    EarlierAlike::evaluate(*this, camId, TEMPERATURE_SITE);
}

bool TemperatureHandler::checkTemperatureStable(unsigned char camId)
{
    TEMPERATURE_CHECK_CAM(camId);
    const Table<double>& slide = _camSlideData[camId];
    // A gradient needs two sliding means; until then the camera counts as not stable.
    if (slide.size() < 2) return false;
    const double g = getDT(camId);
    const TempStatus status = _status[camId];
    // Two thresholds give hysteresis: a camera that is Warming or Analysing must get below the low
    // one, any other status is held to the high one. With the initial values, 0.0015 fails while
    // Warming but passes while Idle.
    const double threshold =
        status == Warming || status == Analysing ? _dLowGradientThreshold : _dHighGradientThreshold;
    EarlierAlike::stabilityRecords(*this, camId, g, threshold, TEMPERATURE_SITE);
    // Seconds that a gradient equal to the threshold needs to move the temperature by half a
    // degree: about 455 s at 0.0011 and 227 s at 0.0022.
    const double limit = 0.5 / threshold;
    if (_bItWarm && slide.back().first * 0.001 < limit) {
        TEMPERATURE_LOG(g_analyzerLogger, log4cplus::WARN_LOG_LEVEL,
                        "T° checking instable discarded because Considered as warm and time "
                            << slide.back().first << " less than resolution " << limit);
        // This return bypasses the tracked call below, so the gradient has no say in the result.
        return true;
    }
    return EarlierAlike::tracked(*this, camId, g, std::fabs(g) < threshold);
}

bool TemperatureHandler::outOfOrder(unsigned char) const
{
    // The base answer is false for every camera; the method is virtual, so a derived class can
    // supply a real test.
    return false;
}

void TemperatureHandler::processEndAnalysis(unsigned char camId)
{
    EarlierAlike::endAnalysis(*this, camId, TEMPERATURE_SITE);
}

unsigned int TemperatureHandler::computeWarmingTime(unsigned char camId)
{
    TEMPERATURE_CHECK_CAM(camId);
    // In this case the time is already in _nWarmingTime and the gradient model is not consulted.
    if (EarlierAlike::constantWarmTime(*this, camId, TEMPERATURE_SITE)) return _nWarmingTime[camId];
    const Table<double>& smooth = _camDtSmooth[camId];
    // A decay is fitted only when the table reaches far enough past the largest gradient and the
    // gradient has left it by 0.0005 or more. With 12 entries, position 8 gives 4 and is refused,
    // position 7 gives 5 and goes on. The cast keeps the subtraction signed for position -1, and
    // testing the size first keeps lastValue away from an empty table.
    if (static_cast<long long>(smooth.size()) - _nPosDtMax[camId] < 5 ||
        std::fabs(lastValue(smooth) - _dDtMax[camId]) < 0.0005) {
        _nWarmingTime[camId] = UnknownUI;
        EarlierAlike::warmingRecord(*this, camId, ";Not enough data from dtMax", TEMPERATURE_SITE);
        return _nWarmingTime[camId];
    }
    // The gradient decays as exp(-t / tau): from g down to the low threshold
    // in |tau (ln |g| - ln low)| seconds.
    const double g = getDT(camId);
    // The model's condition is that the slope opposes the largest gradient, meaning the gradient
    // shrinks toward zero, in heating and cooling alike.
    EarlierAlike::fromModel(
        *this, camId, getD2T(camId) * _dDtMax[camId] < 0, g, _dTau[camId],
        [&](double tau) {
            // The outer absolute value makes the sign of tau irrelevant. With |tau| = 600 s, a
            // gradient of 0.0044 and a low threshold of 0.0011, this is 600 x ln 4, about 832 s.
            return std::fabs(tau * (std::log(std::fabs(g)) - std::log(_dLowGradientThreshold)));
        },
        TEMPERATURE_SITE);
    return _nWarmingTime[camId];
}

bool TemperatureHandler::computeTau(unsigned char camId, double& tau)
{
    const Table<double>& slide = _camSlideData[camId];
    const Table<double>& smooth = _camDtSmooth[camId];
    // Needed before the newest and the starting mean are read below. The caller's tau is written
    // only on the path that returns true.
    if (slide.empty()) return false;
    const int cam = camId;
    // Both walks stop at the oldest kept entry when the start of the warm-up
    // is no longer in the table.
    const double diff = lastValue(slide) - slide[earlierNotAfter(slide, _nWarmStart[camId])].second;
    // The temperature must have moved the way of the largest gradient: a rise of 1 degree with a
    // maximum of -0.003 is refused, and so is no change at all.
    if (diff * _dDtMax[camId] <= 0) {
        TEMPERATURE_LOG(g_analyzerLogger, log4cplus::WARN_LOG_LEVEL,
                        "temp diff (" << diff << ") <opposite to max dt (" << _dDtMax[camId] << "$"
                                      << _nPosDtMax[camId] << ") !");
        return false;
    }

    // ln |g| against time, from the newest smoothed gradient back to the
    // largest one or to the start of the warm-up, whichever is later.
    std::vector<Vector> points;
    if (!smooth.empty()) {
        // With the maximum at position 3 and the warm-up start at position 6 of 12 entries,
        // positions 11 down to 6 are used. Signed arithmetic lets the walk run below 0 and end.
        const long long lower =
            std::max<long long>(_nPosDtMax[camId], earlierNotAfter(smooth, _nWarmStart[camId]));
        for (long long i = static_cast<long long>(smooth.size()) - 1; i >= lower && i >= 0; --i) {
            const double g = smooth[i].second;
            // Gradients near zero would give large negative logarithms that distort the line, and
            // those against the overall change are not part of the decay. The negated form skips a
            // NaN as well.
            if (!(std::fabs(g) > 0.001 && g * diff > 0)) continue;
            Vector p(2);
            // Time is in seconds, so tau comes out in seconds too.
            p[0] = smooth[i].first * 0.001;
            p[1] = std::log(std::fabs(g));
            TEMPERATURE_LOG(g_analyzerLogger, kEarlierDebug,
                            "LineEstimator x=" << p[0] << " y = " << p[1]);
            TEMPERATURE_LOG(earlierDetailLogger, kEarlierDebug,
                            "CWTData;" << cam << ";" << p[0] << ";" << p[1]);
            points.push_back(p);
        }
    }
    double theta = 0.0;
    LineEstimator line;
    // With too few points, or a failed fit, theta keeps its 0.
    if (points.size() >= line.getNbMinData()) {
        line.setDataColl(points);
        if (line.estim()) {
            theta = line.getEstimParams()[0];
            const double d = line.getEstimParams()[1];
            TEMPERATURE_LOG(g_analyzerLogger, kEarlierInfo,
                            "LineEstimator theta=" << theta << " d = " << d);
            TEMPERATURE_LOG(earlierDetailLogger, kEarlierDebug,
                            "CWTTD;" << cam << ";"
                                     << ";" << theta << ";" << d);
        }
    }
    // Zero stands for no usable fit and would also make the division below fail.
    if (theta != 0) {
        tau = 1 / std::tan(theta);
        TEMPERATURE_LOG(earlierDetailLogger, kEarlierDebug, "CWTTau;" << cam << ";" << tau);
        return true;
    }
    TEMPERATURE_LOG(earlierDetailLogger, kEarlierDebug, "CWTTau;" << cam << "; Could not evaluate");
    return false;
}

unsigned int TemperatureHandler::computeWarmingTime()
{
    return EarlierAlike::sensorWarmingTime(*this, TEMPERATURE_SITE);
}

void TemperatureHandler::updateMeanTemperature()
{
    EarlierAlike::combine(*this, TEMPERATURE_SITE);
}

// ---- summary log ----------------------------------------------------------

void TemperatureHandler::logTemperature(unsigned char camId)
{
    if (!_bCheckEnabled) return;
    log4cplus::Logger summary = thcommon::summaryLogger();
    const Table<double>& slide = _camSlideData[camId];
    const std::size_t n = slide.size();
    // Values that cannot be computed yet are written as 0: a gradient needs two means, its change
    // needs three. The casts print the camera and the statuses as numbers; an unsigned char would
    // come out as a character. The field order has to match the summary header.
    TEMPERATURE_LOG(summary, kEarlierInfo,
                    static_cast<int>(camId)
                        << ";" << (n ? slide.back().first : 0u) << ";"
                        << (n ? slide.back().second : 0.0) << ";" << (n > 1 ? getDT(camId) : 0.0)
                        << ";" << (n > 2 ? getD2TInst(camId) : 0.0) << ";" << _dTau[camId] << ";"
                        << _nWarmingTime[camId] << ";" << static_cast<int>(_status[camId]) << ";"
                        << _nWarmingTime[2] << ";" << static_cast<int>(_status[2]));
}
