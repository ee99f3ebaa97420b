#include "detection/TemperatureHandler.h"

#include <log4cplus/logger.h>
#include <log4cplus/loglevel.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "detection/AnalyzerLogger.h"
#include "detection/TemperatureCommon.h"
#include "library/processing/math/LineEstimator.h"
#include "library/processing/math/Vector.h"

using thcommon::lastValue;

namespace {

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
    for (std::size_t i = t.size(); i-- > 0;)
        if (t[i].first <= time) return i;
    return 0;
}

}  // namespace

// ---- construction, configuration, queries ---------------------------------

TemperatureHandler::TemperatureHandler()
{
    setSlidingWindow(1);
    log4cplus::Logger summary = thcommon::summaryLogger();
    TEMPERATURE_LOG(summary, kEarlierInfo, thcommon::summaryHeader);
}

TemperatureHandler::TemperatureHandler(const TemperatureHandler& other) = default;
TemperatureHandler& TemperatureHandler::operator=(const TemperatureHandler& other) = default;
TemperatureHandler::~TemperatureHandler() = default;

void TemperatureHandler::reevaluate()
{
    updateMeanTemperature(0);
    updateMeanTemperature(1);
}

void TemperatureHandler::resetTemperatureData(unsigned char camId)
{
    TEMPERATURE_CHECK_CAM(camId);
    TEMPERATURE_LOG(earlierDetailLogger, kEarlierInfo,
                    "resetTemperatureData;" << static_cast<int>(camId));
    _camRawData[camId].clear();
    _camSlideData[camId].clear();
    _status[camId] = Analysing;
    _bAnalysed[camId] = false;
    if (!_bConstantWarm && _bCheckEnabled) _nFirstTime = NotATime;
}

void TemperatureHandler::setTimeDelay(unsigned long ms)
{
    _nTimeDelay = ms;
}

void TemperatureHandler::setItWarm()
{
    _bItWarm = true;
}

void TemperatureHandler::setSlidingWindow(unsigned short n)
{
    TEMPERATURE_LOG(earlierDetailLogger, kEarlierInfo, "SlidingWindow;" << n);
    if (n == 0) n = 1;
    _nSlidingWindow = n;
    _nTableSize = _nbTempForCheck * n + 1;
    if (_nTableSize < _nSmoothSize) _nTableSize = _nSmoothSize;
    reevaluate();
}

void TemperatureHandler::setAnalysisDelay(unsigned int seconds)
{
    TEMPERATURE_LOG(earlierDetailLogger, kEarlierInfo, "AnalysisDelay;" << seconds);
    _nAnalysisDelay = seconds;
    reevaluate();
}

void TemperatureHandler::setWarmDelay(unsigned int seconds)
{
    TEMPERATURE_LOG(earlierDetailLogger, kEarlierInfo, "WarmDelay;" << seconds);
    _nWarmDelay = seconds;
    if ((_bConstantWarm || !_bCheckEnabled) && _status[2] >= Warming)
        for (unsigned int& w : _nWarmingTime) w = seconds;
    reevaluate();
}

void TemperatureHandler::setWorkingTemperatureRange(double range)
{
    thcommon::checkWorkingRange(range, __LINE__, __FILE__);
    TEMPERATURE_LOG(earlierDetailLogger, kEarlierInfo, "WorkingTemperatureRange;" << range);
    _dWorkingRange = range;
    reevaluate();
}

void TemperatureHandler::setValidTemperatureRange(double tMin, double tMax)
{
    thcommon::checkValidRange(tMin, tMax, __LINE__, __FILE__);
    TEMPERATURE_LOG(earlierDetailLogger, kEarlierInfo,
                    "ValidTemperatureRange;" << tMin << ";" << tMax);
    _dTMin = tMin;
    _dTMax = tMax;
    reevaluate();
}

void TemperatureHandler::setTempGradientThresholds(double high, double low)
{
    thcommon::checkGradientThresholds(high, low, __LINE__, __FILE__);
    TEMPERATURE_LOG(earlierDetailLogger, kEarlierInfo, "GradientThresholds;" << low << ";" << high);
    _dHighGradientThreshold = high / 3600;
    _dLowGradientThreshold = low / 3600;
    reevaluate();
}

void TemperatureHandler::checkReference(double t) const
{
    if (t < _dTMin || t > _dTMax) {
        std::ostringstream message;
        message.imbue(std::locale::classic());
        message << "reference Temperature out of limits " << t;
        ANALYZER_THROW(message.str());
    }
}

void TemperatureHandler::setReferenceTemperature(double t)
{
    checkReference(t);
    _dRefTemperature[2] = t;
    TEMPERATURE_LOG(earlierDetailLogger, kEarlierInfo, "ReferenceTemperatureGlobal;" << t);
    updateMeanTemperature();
}

void TemperatureHandler::setReferenceTemperature(unsigned char camId, double t)
{
    TEMPERATURE_CHECK_CAM(camId);
    checkReference(t);
    _dRefTemperature[camId] = t;
    TEMPERATURE_LOG(earlierDetailLogger, kEarlierInfo,
                    "ReferenceTemperature;" << static_cast<int>(camId) << ";" << t);
    updateMeanTemperature(camId);
}

void TemperatureHandler::useConstantWarm(bool on)
{
    TEMPERATURE_LOG(earlierDetailLogger, kEarlierInfo, "ConstantWarm;" << on);
    _bConstantWarm = on;
    if (!on || _status[2] < Warming) return;
    if (_nFirstTime == NotATime) {
        _startTime = thcommon::now();
        _nFirstTime = 0;
    }
    for (TempStatus& s : _status) s = Warming;
    for (int cam = 0; cam < _nbCam; ++cam)
        _nWarmingTime[cam] = thcommon::constantWarmLeft(_nWarmDelay, _nFirstTime, _camRawData[cam]);
    computeWarmingTime();
}

void TemperatureHandler::temperatureCheckEnabled(bool on)
{
    TEMPERATURE_LOG(earlierDetailLogger, kEarlierInfo, "CheckEnabled;" << on);
    _bCheckEnabled = on;
    if (!on && _status[2] >= Warming) useConstantWarm(true);
}

TemperatureHandler::TempStatus TemperatureHandler::getTemperatureStatus() const
{
    return _status[2];
}

TemperatureHandler::TempStatus TemperatureHandler::getTemperatureStatus(unsigned char camId) const
{
    TEMPERATURE_CHECK_CAM(camId);
    return _status[camId];
}

double TemperatureHandler::getTemperature() const
{
    return _dTemperature[2];
}

double TemperatureHandler::getTemperature(unsigned char camId) const
{
    TEMPERATURE_CHECK_CAM(camId);
    return _dTemperature[camId];
}

double TemperatureHandler::getCurrentTemperature(unsigned char camId) const
{
    TEMPERATURE_CHECK_CAM(camId);
    return _camRawData[camId].empty() ? NotATemperature : lastValue(_camRawData[camId]);
}

double TemperatureHandler::getCurrentTemperature() const
{
    return (getTemperature(1) + getTemperature(0)) * 0.5;
}

double TemperatureHandler::getReferenceTemperature(unsigned char camId) const
{
    TEMPERATURE_CHECK_CAM(camId);
    return _dRefTemperature[camId];
}

double TemperatureHandler::getMaxDiffToRef() const
{
    const double d0 = std::fabs(getTemperature(0) - _dRefTemperature[0]);
    const double d1 = std::fabs(getTemperature(1) - _dRefTemperature[1]);
    return d1 > d0 ? d1 : d0;
}

bool TemperatureHandler::isTemperatureCheckEnabled() const
{
    return _bCheckEnabled;
}

long TemperatureHandler::getTimeFromFirstTemperature() const
{
    if (_startTime.is_not_a_date_time()) return -1;
    return static_cast<long>(thcommon::elapsedMs(_startTime, thcommon::now()));
}

long TemperatureHandler::getTimeToIdle()
{
    if (_status[2] == Analysing || _status[2] == WarmingAgain) ANALYZER_THROW("Analysis onGoing ");
    if (_bConstantWarm || !_bCheckEnabled)
        thcommon::countDown(
            _nWarmDelay,
            thcommon::since(thcommon::elapsedMs(_startTime, thcommon::now()), _nFirstTime) / 1000,
            _status, _nWarmingTime);
    if (_status[2] == Warming)
        return _nWarmingTime[2] == UnknownUI ? -1 : static_cast<long>(_nWarmingTime[2]);
    return 0;
}

// ---- readings and their tables --------------------------------------------

TemperatureHandler::TempStatus TemperatureHandler::addTemperatureData(unsigned char camId,
                                                                      double temperature)
{
    TEMPERATURE_CHECK_CAM(camId);
    const boost::posix_time::ptime at = thcommon::now();
    if (_nFirstTime == NotATime) _startTime = at;
    _lastTime = at;
    const uint32_t elapsed = thcommon::elapsedMs(_startTime, _lastTime);

    if (thcommon::tooSoon(_bAnalysed[camId], _camRawData[camId], elapsed, kEarlierSpacing)) {
        if (_bCheckEnabled) {
            log4cplus::Logger summary = thcommon::summaryLogger();
            TEMPERATURE_LOG(summary, kEarlierInfo,
                            static_cast<int>(camId) << ";" << elapsed << ";" << temperature << ";");
        }
        return _status[camId];
    }
    uint32_t dTime = 0;
    if (thcommon::tooEarly(_camRawData[camId], elapsed, _nTimeDelay, dTime)) {
        TEMPERATURE_LOG(g_analyzerLogger, log4cplus::WARN_LOG_LEVEL,
                        "Temperature ignored for cam " << static_cast<int>(camId) << " "
                                                       << temperature << " because dTime " << dTime
                                                       << " < " << 0.8 * _nTimeDelay);
        return _status[camId];
    }
    if (_nFirstTime == NotATime) _nFirstTime = elapsed;
    if (!thcommon::acceptReading(camId, temperature, _bInvalid, _camRawData, _status))
        return _status[camId];

    updateTables(camId, elapsed, temperature);
    updateMeanTemperature(camId);
    logTemperature(camId);
    return _status[camId];
}

TemperatureHandler::TempStatus TemperatureHandler::addTemperatureData(unsigned char camId,
                                                                      double temperature,
                                                                      uint32_t time)
{
    TEMPERATURE_CHECK_CAM(camId);
    const boost::posix_time::ptime at = thcommon::now();
    if (_nFirstTime == NotATime) _startTime = at;
    if (thcommon::tooSoon(_bAnalysed[camId], _camRawData[camId], time, kEarlierSpacing))
        return _status[camId];
    _lastTime = at;
    uint32_t dTime = 0;
    if (thcommon::tooEarly(_camRawData[camId], time, _nTimeDelay, dTime)) {
        TEMPERATURE_LOG(g_analyzerLogger, log4cplus::WARN_LOG_LEVEL,
                        "Temperature ignored for cam " << static_cast<int>(camId) << " "
                                                       << temperature << " because dTime " << dTime
                                                       << " < " << 0.8 * _nTimeDelay);
        return _status[camId];
    }
    if (_nFirstTime == NotATime) _nFirstTime = time;
    updateTables(camId, time, temperature);
    updateMeanTemperature(camId);
    logTemperature(camId);
    return _status[camId];
}

void TemperatureHandler::updateTables(unsigned char camId, uint32_t time, double temperature)
{
    TEMPERATURE_LOG(earlierDetailLogger, kEarlierDebug,
                    "RoughTemperature;" << static_cast<int>(camId) << ";" << temperature << ";"
                                        << time << ";" << static_cast<int>(_status[camId]) << ";"
                                        << static_cast<int>(_status[2]));
    TEMPERATURE_LOG(
        g_analyzerLogger, kEarlierDebug,
        "Push Temp " << static_cast<int>(camId) << " time " << time << " temp " << temperature);
    _camRawData[camId].emplace_back(time, temperature);
    Table<double>& slide = _camSlideData[camId];
    Table<double>& dt = _camDt[camId];
    Table<double>& smooth = _camDtSmooth[camId];
    thcommon::appendSlidingMean(_camRawData[camId], _nSlidingWindow, slide, _dTemperature[camId]);

    // The finite difference of the last two sliding means, per second.
    const std::size_t n = slide.size();
    if (n > 1) {
        const uint32_t span = slide[n - 1].first - slide[n - 2].first;
        dt.emplace_back(time, (slide[n - 1].second - slide[n - 2].second) / (span * 0.001));
        thcommon::cutFront(dt, _nTableSize);
    }
    if (!thcommon::appendSmoothed(dt, _nSmoothSize, time, smooth)) return;

    // The largest gradient of the warm-up under way, and the smallest since.
    const double g = lastValue(smooth);
    if (_nPosDtMax[camId] == -1) return;
    const double threshold = _status[2] == Warming || _status[2] == Analysing
                                 ? _dLowGradientThreshold
                                 : _dHighGradientThreshold;
    double& dtMax = _dDtMax[camId];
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
    for (const Table<double>* t : {&_camDtSmooth[camId], &_camDt[camId]}) {
        const std::size_t n = t->size();
        if (n < 2) continue;
        const uint32_t span = (*t)[n - 1].first - (*t)[n - 2].first;
        return ((*t)[n - 1].second - (*t)[n - 2].second) * 1000 / span;
    }
    return 0.0;
}

double TemperatureHandler::getD2T(unsigned char camId) const
{
    return thcommon::gradientSlope(_camDtSmooth[camId], _camDt[camId], _nSmoothSize);
}

double TemperatureHandler::getDTMinute(unsigned char camId) const
{
    const Table<double>& raw = _camRawData[camId];
    const std::size_t n = raw.size();
    if (n < 2) return 0.0;
    std::size_t k = n - 2;
    while (k > 0 && static_cast<uint32_t>(raw[n - 1].first - raw[k].first) <= 55000) --k;
    const uint32_t span = raw[n - 1].first - raw[k].first;
    return (raw[n - 1].second - raw[k].second) * 1000 / span;
}

bool TemperatureHandler::robustDt2(unsigned char camId, double& result)
{
    return thcommon::estimateLineAngle(_camDt[camId], _nSmoothSize, result);
}

// ---- decisions ------------------------------------------------------------

void TemperatureHandler::updateMeanTemperature(unsigned char camId)
{
    TEMPERATURE_CHECK_CAM(camId);
    TempStatus& status = _status[camId];
    const bool checking = !_bConstantWarm && _bCheckEnabled;
    if (_bItWarm && !checking && status < Analysing) status = Warming;
    const Table<double>& raw = _camRawData[camId];
    if (raw.empty() || raw.size() < _nSlidingWindow) return;

    if (status == Analysing && !(_bItWarm && !_bCheckEnabled)) {
        const int64_t delay = checking ? static_cast<int64_t>(_nAnalysisDelay) * 1000 : 0;
        const int64_t age = static_cast<int64_t>(raw.back().first) - _nFirstTime;
        if (_bAnalysed[camId] || age >= delay) processEndAnalysis(camId);
    }

    // With the check on, only the check below moves a warming camera.
    if (!checking && status == Warming && _status[2] == Warming &&
        thcommon::since(raw.back().first, _nFirstTime) >=
            static_cast<uint64_t>(_nWarmDelay) * 1000) {
        TEMPERATURE_LOG(
            g_analyzerLogger, kEarlierInfo,
            "caméra " << static_cast<int>(camId) << "Idle for analysis end on Cst Warm");
        _nWarmingTime[camId] = 0;
        status = Idle;
    }

    if (_bCheckEnabled && status != Warming && status != Analysing && status != OutOfOrder) {
        thcommon::cutFront(_camRawData[camId], _nSlidingWindow + 1);
        if (outOfOrder(camId)) {
            _dTemperature[camId] = NotATemperature;
            status = OutOfOrder;
            useConstantWarm(true);
        } else if (checkTemperatureStable(camId)) {
            _nWarmingTime[camId] = UnknownUI;
            const TempStatus previous = status;
            const double m = _camSlideData[camId].empty() ? _dTemperature[camId]
                                                          : lastValue(_camSlideData[camId]);
            status = thcommon::classifyStable(m, _dRefTemperature[camId], _dTMin, _dTMax,
                                              _dWorkingRange);
            if (status == Idle)
                TEMPERATURE_LOG(g_analyzerLogger, kEarlierInfo,
                                "camera " << static_cast<int>(camId) << "Idle for t° stable from "
                                          << static_cast<int>(previous));
            thcommon::cutFront(_camSlideData[camId], _nTableSize);
            thcommon::cutFront(_camDtSmooth[camId], _nTableSize);
            _nPosDtMax[camId] = -1;
            _dDtMax[camId] = 0.0;
            _dDtRef[camId] = 0.0;
        } else {
            TEMPERATURE_LOG(g_analyzerLogger, kEarlierInfo,
                            "T° checking failed --> warming T° change");
            if (_nPosDtMax[camId] == -1) ANALYZER_THROW("_nPosDtMax[camId] != -1");
            _nWarmingTime[camId] = UnknownUI;
            status = WarmingAgain;
        }
    }

    if (status == Warming) {
        TEMPERATURE_LOG(g_analyzerLogger, kEarlierInfo, "T° checking failed while warming");
        computeWarmingTime(camId);
    }
    updateMeanTemperature();
}

bool TemperatureHandler::checkTemperatureStable(unsigned char camId)
{
    TEMPERATURE_CHECK_CAM(camId);
    const Table<double>& slide = _camSlideData[camId];
    const std::size_t n = slide.size();
    if (n < 2) return false;
    const double g = getDT(camId);
    const auto& last = slide[n - 1];
    const auto& previous = slide[n - 2];
    TEMPERATURE_LOG(
        g_analyzerLogger, kEarlierInfo,
        "T° checking - Gradient " << g << " tCurr " << last.second << " tPrev " << previous.second);
    const TempStatus status = _status[camId];
    const double threshold =
        status == Warming || status == Analysing ? _dLowGradientThreshold : _dHighGradientThreshold;
    const bool stable = std::fabs(g) < threshold;
    TEMPERATURE_LOG(earlierDetailLogger, kEarlierDebug,
                    "checkTemperatureStable;" << static_cast<int>(camId) << ";" << last.second
                                              << ";" << previous.second << ";" << last.first << ";"
                                              << previous.first << ";" << g << ";"
                                              << (stable ? 1 : 0));
    const double limit = 0.5 / threshold;
    if (_bItWarm && last.first * 0.001 < limit) {
        TEMPERATURE_LOG(g_analyzerLogger, log4cplus::WARN_LOG_LEVEL,
                        "T° checking instable discarded because Considered as warm and time "
                            << last.first << " less than resolution " << limit);
        return true;
    }
    if (!stable && _nPosDtMax[camId] == -1) {
        _nPosDtMax[camId] = static_cast<int>(n - 1);
        _dDtMax[camId] = g;
        _dDtRef[camId] = g;
    }
    return stable;
}

bool TemperatureHandler::outOfOrder(unsigned char) const
{
    return false;
}

void TemperatureHandler::processEndAnalysis(unsigned char camId)
{
    _nWarmingTime[camId] = UnknownUI;
    TempStatus& status = _status[camId];
    if (_bConstantWarm || !_bCheckEnabled || _camSlideData[camId].empty()) {
        status = Warming;
        return;
    }
    if (!_bAnalysed[camId])
        thcommon::largestGradient(_camSlideData[camId], _camDtSmooth[camId], _dDtMax[camId],
                                  _nPosDtMax[camId]);
    const bool flat =
        std::fabs(getDT(camId)) < _dLowGradientThreshold && _camDtSmooth[camId].size() > 1;
    double slope = 0.0;
    const bool rising = !robustDt2(camId, slope) || slope > 0;
    const bool enough = _camRawData[camId].size() > 2;
    const bool minuteFlat = std::fabs(getDTMinute(camId)) < 0.3 * _dLowGradientThreshold;
    // A flat start that still moves within the minute: the temperature should
    // rise, so the analysis waits for it.
    if (!enough || (flat && !minuteFlat && rising)) {
        TEMPERATURE_LOG(
            earlierDetailLogger, log4cplus::WARN_LOG_LEVEL,
            "analysis period increased 30s (temp should increase) " << static_cast<int>(camId));
        return;
    }
    if (!_bAnalysed[camId]) _nWarmStart[camId] = _camSlideData[camId].back().first;
    _bAnalysed[camId] = true;
    status = Idle;
    if (flat) {
        _nPosDtMax[camId] = -1;
        _dDtMax[camId] = 0.0;
    } else {
        _dDtRef[camId] = _dDtMax[camId];
        if (computeWarmingTime(camId) == UnknownUI) {
            status = Analysing;
            TEMPERATURE_LOG(
                earlierDetailLogger, log4cplus::WARN_LOG_LEVEL,
                "analysis period increased 30s (no time estimation) " << static_cast<int>(camId));
            return;
        }
        status = Warming;
    }
    TEMPERATURE_LOG(earlierDetailLogger, kEarlierDebug,
                    "processEndAnalysis;" << static_cast<int>(camId) << ";" << _dDtMax[camId] << ";"
                                          << _bAnalysed[camId] << ";" << static_cast<int>(status));
}

unsigned int TemperatureHandler::computeWarmingTime(unsigned char camId)
{
    TEMPERATURE_CHECK_CAM(camId);
    unsigned int& warmingTime = _nWarmingTime[camId];
    const int cam = camId;
    if (_bConstantWarm || !_bCheckEnabled) {
        warmingTime = thcommon::constantWarmLeft(_nWarmDelay, _nFirstTime, _camRawData[camId]);
        TEMPERATURE_LOG(earlierDetailLogger, kEarlierDebug,
                        "CWTRes;" << cam << ";" << warmingTime << ";left from Cst warm");
        return warmingTime;
    }
    const Table<double>& smooth = _camDtSmooth[camId];
    if (static_cast<long long>(smooth.size()) - _nPosDtMax[camId] < 5 ||
        std::fabs(lastValue(smooth) - _dDtMax[camId]) < 0.0005) {
        warmingTime = UnknownUI;
        TEMPERATURE_LOG(earlierDetailLogger, kEarlierDebug,
                        "CWTRes;" << cam << ";" << warmingTime << ";Not enough data from dtMax");
        return warmingTime;
    }
    const double g = getDT(camId);
    if (getD2T(camId) * _dDtMax[camId] < 0) {
        // The gradient decays as exp(-t / tau): from g down to the low
        // threshold in |tau (ln |g| - ln low)| seconds.
        double tau = 0.0;
        if (computeTau(camId, tau)) {
            _dTau[camId] = tau;
            const double x =
                std::fabs(tau * (std::log(std::fabs(g)) - std::log(_dLowGradientThreshold)));
            long long rejected = 0;
            if (thcommon::acceptModelTime(x, warmingTime, rejected))
                TEMPERATURE_LOG(earlierDetailLogger, kEarlierDebug,
                                "CWTRes;" << cam << ";" << warmingTime << ";computed");
            else
                TEMPERATURE_LOG(earlierDetailLogger, kEarlierDebug,
                                "CWTRes;" << cam << ";" << warmingTime
                                          << ";unchanged as greater than 2 hours ;" << rejected);
        } else {
            _dTau[camId] = 0.0;
            TEMPERATURE_LOG(
                earlierDetailLogger, kEarlierDebug,
                "CWTRes;" << cam << ";" << warmingTime << ";unchanged as computeTau failed");
        }
    } else if (thcommon::restartWarmUp(_camSlideData[camId], g, _dDtMax[camId], _dDtRef[camId],
                                       _nPosDtMax[camId], warmingTime)) {
        TEMPERATURE_LOG(earlierDetailLogger, kEarlierDebug,
                        "CWTRes;" << cam << ";" << warmingTime << ";reset as warming again");
    } else {
        TEMPERATURE_LOG(earlierDetailLogger, kEarlierDebug,
                        "CWTRes;" << cam << ";" << warmingTime << ";unchanged as d2T > 0");
    }
    return warmingTime;
}

bool TemperatureHandler::computeTau(unsigned char camId, double& tau)
{
    const Table<double>& slide = _camSlideData[camId];
    const Table<double>& smooth = _camDtSmooth[camId];
    if (slide.empty()) return false;
    const int cam = camId;
    // Both walks stop at the oldest kept entry when the start of the warm-up
    // is no longer in the table.
    const double diff = lastValue(slide) - slide[earlierNotAfter(slide, _nWarmStart[camId])].second;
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
        const long long lower =
            std::max<long long>(_nPosDtMax[camId], earlierNotAfter(smooth, _nWarmStart[camId]));
        for (long long i = static_cast<long long>(smooth.size()) - 1; i >= lower && i >= 0; --i) {
            const double g = smooth[i].second;
            if (!(std::fabs(g) > 0.001 && g * diff > 0)) continue;
            Vector p(2);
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
    _nWarmingTime[2] = thcommon::sensorWarmingTime(_nWarmingTime, _status);
    TEMPERATURE_LOG(earlierDetailLogger, kEarlierDebug, "CWTg;" << _nWarmingTime[2]);
    return _nWarmingTime[2];
}

void TemperatureHandler::updateMeanTemperature()
{
    const double t0 = _dTemperature[0], t1 = _dTemperature[1];
    _dTemperature[2] =
        t0 == NotATemperature || t1 == NotATemperature ? NotATemperature : (t1 + t0) * 0.5;

    if (_bItWarm && !_bCheckEnabled) {
        _status[2] = Analysing;
        if (_camSlideData[0].size() <= 2 || _camSlideData[1].size() <= 2) return;
        TEMPERATURE_LOG(g_analyzerLogger, kEarlierInfo,
                        "cameras Idle for t° stable as sensor already warm and gradient can be "
                        "computed");
        for (TempStatus& s : _status) s = Idle;
        _bItWarm = false;
    }

    TempStatus sensor = _status[2];
    if (!thcommon::combineStatuses(_status[0], _status[1], true, sensor))
        ANALYZER_THROW("Impossible mean status " + std::to_string(_status[0]) + " " +
                       std::to_string(_status[1]));
    _status[2] = sensor;
    if (sensor == Warming)
        computeWarmingTime();
    else if (sensor == OutOfOrder)
        _dTemperature[2] = NotATemperature;
    TEMPERATURE_LOG(earlierDetailLogger, kEarlierDebug,
                    "GlobalStatus;" << static_cast<int>(sensor));
}

// ---- summary log ----------------------------------------------------------

void TemperatureHandler::logTemperature(unsigned char camId)
{
    if (!_bCheckEnabled) return;
    log4cplus::Logger summary = thcommon::summaryLogger();
    const Table<double>& slide = _camSlideData[camId];
    const std::size_t n = slide.size();
    TEMPERATURE_LOG(summary, kEarlierInfo,
                    static_cast<int>(camId)
                        << ";" << (n ? slide.back().first : 0u) << ";"
                        << (n ? slide.back().second : 0.0) << ";" << (n > 1 ? getDT(camId) : 0.0)
                        << ";" << (n > 2 ? getD2TInst(camId) : 0.0) << ";" << _dTau[camId] << ";"
                        << _nWarmingTime[camId] << ";" << static_cast<int>(_status[camId]) << ";"
                        << _nWarmingTime[2] << ";" << static_cast<int>(_status[2]));
}
