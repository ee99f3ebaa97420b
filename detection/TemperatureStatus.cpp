// Warm-up decisions of TemperatureHandlerR: each camera's status from its
// sliding means and gradients (hysteresis between the low and high gradient
// thresholds), its warming time from the warm-up model, and the sensor's
// status and warming time from both cameras.

#include <log4cplus/loglevel.h>

#include <cmath>
#include <cstdint>
#include <map>

#include "detection/AnalyzerLogger.h"
#include "detection/BootModel.h"
#include "detection/TemperatureCommon.h"
#include "detection/TemperatureHandlerR.h"
#include "library/processing/math/Vector.h"

using thcommon::detailLoggerR;
using thcommon::lastValue;

namespace {

constexpr int kStatusInfo = log4cplus::INFO_LOG_LEVEL;
constexpr int kStatusDebug = log4cplus::DEBUG_LOG_LEVEL;

}  // namespace

void TemperatureHandlerR::updateMeanTemperature(unsigned char camId)
{
    TEMPERATURE_CHECK_CAM(camId);
    const Table<double>& raw = _camRawData[camId];
    if (raw.empty() || raw.size() < _nSlidingWindow) return;
    TempStatus& status = _status[camId];
    const bool checking = !_bConstantWarm && _bCheckEnabled;

    if (status == Analysing) {
        const int64_t delay = checking ? static_cast<int64_t>(_nAnalysisDelay) * 1000 : 0;
        const int64_t age = static_cast<int64_t>(raw.back().first) - _nFirstTime;
        if (_bAnalysed[camId] || checkIsConsideredAsWarm(camId) || age >= delay)
            processEndAnalysis(camId);
    }

    if (status == Warming && _status[2] == Warming) {
        if (checking) {
            if (checkTemperatureStable(camId)) status = Idle;
        } else if (thcommon::since(raw.back().first, _nFirstTime) >=
                   static_cast<uint64_t>(_nWarmDelay) * 1000) {
            TEMPERATURE_LOG(
                g_analyzerLogger, kStatusInfo,
                "caméra " << static_cast<int>(camId) << "Idle for analysis end on Cst Warm");
            _nWarmingTime[camId] = 0;
            status = Idle;
        }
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
                TEMPERATURE_LOG(g_analyzerLogger, kStatusInfo,
                                "camera " << static_cast<int>(camId) << "Idle for t° stable from "
                                          << static_cast<int>(previous));
            thcommon::cutFront(_camSlideData[camId], _nTableSize);
            thcommon::cutFront(_camDtSmooth[camId], _nTableSize);
            _nPosDtMax[camId] = -1;
            _dDtMax[camId] = 0.0;
            _dDtRef[camId] = 0.0;
        } else {
            TEMPERATURE_LOG(g_analyzerLogger, kStatusInfo,
                            "T° checking failed --> warming T° change");
            if (_nPosDtMax[camId] == -1) ANALYZER_THROW("_nPosDtMax[camId] != -1");
            _nWarmingTime[camId] = UnknownUI;
            status = WarmingAgain;
        }
    }

    if (status == Warming) {
        TEMPERATURE_LOG(g_analyzerLogger, kStatusInfo, "T° checking failed while warming");
        computeWarmingTime(camId);
    }
    updateMeanTemperature();
}

bool TemperatureHandlerR::checkTemperatureStable(unsigned char camId)
{
    TEMPERATURE_CHECK_CAM(camId);
    const Table<double>& slide = _camSlideData[camId];
    const std::size_t n = slide.size();
    if (n < 2) return false;
    const double g = getDT(camId);
    const auto& last = slide[n - 1];
    const auto& previous = slide[n - 2];
    TEMPERATURE_LOG(
        g_analyzerLogger, kStatusInfo,
        "T° checking - Gradient " << g << " tCurr " << last.second << " tPrev " << previous.second);

    const TempStatus status = _status[camId];
    const bool inAnalysis = status == Warming || status == Analysing || status == WarmingAgain;
    const double threshold = inAnalysis ? _dLowGradientThreshold : _dHighGradientThreshold;
    TEMPERATURE_LOG(detailLoggerR, kStatusDebug,
                    "checkTemperatureStable;" << static_cast<int>(camId) << ";" << last.second
                                              << ";" << previous.second << ";" << last.first << ";"
                                              << previous.first << ";" << g << ";"
                                              << (std::fabs(g) < threshold ? 1 : 0));

    // A gradient bound is trusted once the readings span the window of a
    // whole step at the threshold of the other side.
    const double tr = _camRawData[camId].empty() ? 0.0 : _camRawData[camId].back().first * 0.001;
    bool stable = std::fabs(g) < threshold;
    if (inAnalysis) {
        const bool candidate = tr >= _dResolution / _dHighGradientThreshold + 2 * _dStepTime &&
                               !_camDtMax[camId].empty();
        stable = stable && candidate && std::fabs(lastValue(_camDtMax[camId])) <= threshold;
    } else {
        const bool candidate = tr >= _dResolution / _dLowGradientThreshold + 2 * _dStepTime &&
                               !_camDtMin[camId].empty();
        stable = stable && (!candidate || std::fabs(lastValue(_camDtMin[camId])) <= threshold);
    }

    const double lastSeconds = last.first * 0.001;
    const double warmLimit = _dResolution / _dLowGradientThreshold;
    if (_bItWarm && lastSeconds <= warmLimit) {
        TEMPERATURE_LOG(g_analyzerLogger, log4cplus::WARN_LOG_LEVEL,
                        "T° checking instable discarded because Considered as warm and time "
                            << lastSeconds << " less or equal to " << warmLimit);
        return true;
    }
    if (!stable && _nPosDtMax[camId] == -1) {
        _nPosDtMax[camId] = static_cast<int>(n - 1);
        _dDtMax[camId] = g;
        _dDtRef[camId] = g;
    }
    return stable;
}

bool TemperatureHandlerR::outOfOrder(unsigned char) const
{
    return false;
}

bool TemperatureHandlerR::checkIsConsideredAsWarm(unsigned char camId) const
{
    return _bItWarm && _camSlideData[camId].size() >= 2 && _nWarmStatus < Warming &&
           !_camRawData[camId].empty() &&
           std::fabs(_dWarmTemperature[camId] - lastValue(_camRawData[camId])) < 2 * _dResolution;
}

void TemperatureHandlerR::processEndAnalysis(unsigned char camId)
{
    _nWarmingTime[camId] = UnknownUI;
    TempStatus& status = _status[camId];
    if (_bConstantWarm || !_bCheckEnabled || _camSlideData[camId].empty()) {
        status = Warming;
        return;
    }
    if (checkIsConsideredAsWarm(camId)) {
        status = Idle;
        return;
    }
    if (!_bAnalysed[camId])
        thcommon::largestGradient(_camSlideData[camId], _camDtSmooth[camId], _dDtMax[camId],
                                  _nPosDtMax[camId]);
    const bool flat =
        std::fabs(getDT(camId)) < _dLowGradientThreshold && _camDtSmooth[camId].size() > 1;
    _bAnalysed[camId] = true;
    status = checkTemperatureStable(camId) ? Idle : Warming;
    if (flat) {
        _nPosDtMax[camId] = -1;
        _dDtMax[camId] = 0.0;
    } else {
        _dDtRef[camId] = _dDtMax[camId];
        if (computeWarmingTime(camId) == UnknownUI) {
            status = Analysing;
            TEMPERATURE_LOG(
                detailLoggerR, log4cplus::WARN_LOG_LEVEL,
                "analysis period kept (no time estimation) " << static_cast<int>(camId));
            return;
        }
        status = Warming;
    }
    TEMPERATURE_LOG(detailLoggerR, kStatusDebug,
                    "processEndAnalysis;" << static_cast<int>(camId) << ";" << _dDtMax[camId] << ";"
                                          << _bAnalysed[camId] << ";" << static_cast<int>(status));
}

unsigned int TemperatureHandlerR::computeWarmingTime(unsigned char camId)
{
    TEMPERATURE_CHECK_CAM(camId);
    unsigned int& warmingTime = _nWarmingTime[camId];
    const int cam = camId;
    if (_bConstantWarm || !_bCheckEnabled) {
        warmingTime = thcommon::constantWarmLeft(_nWarmDelay, _nFirstTime, _camRawData[camId]);
        TEMPERATURE_LOG(detailLoggerR, kStatusDebug,
                        "CWTRes;" << cam << ";" << warmingTime << ";left from Cst warm");
        return warmingTime;
    }
    if (_camSlideData[camId].size() < 5) {
        warmingTime = UnknownUI;
        TEMPERATURE_LOG(
            detailLoggerR, kStatusDebug,
            "CWTRes;" << cam << ";" << warmingTime << ";Not enough data from _camSlideData");
        return warmingTime;
    }
    const double g = getDT(camId);
    const double d2 = getD2TInst(camId);
    if (d2 * _dDtMax[camId] < 0) {
        // The gradient falls back from its largest value: the model's gradient
        // B / (1 + t/1000) goes from the last upper bound down to the low
        // threshold in x seconds.
        double tau = 0.0;
        if (computeTau(camId, tau)) {
            _dModelB[camId] = tau;
            const double x =
                std::fabs(tau / lastValue(_camDtMax[camId]) - tau / _dLowGradientThreshold);
            long long rejected = 0;
            if (thcommon::acceptModelTime(x, warmingTime, rejected))
                TEMPERATURE_LOG(detailLoggerR, kStatusDebug,
                                "CWTRes;" << cam << ";" << warmingTime << ";computed");
            else
                TEMPERATURE_LOG(detailLoggerR, kStatusDebug,
                                "CWTRes;" << cam << ";" << warmingTime
                                          << ";unchanged as greater than 2 hours ;" << rejected);
        } else {
            _dModelB[camId] = 0.0;
            TEMPERATURE_LOG(
                detailLoggerR, kStatusDebug,
                "CWTRes;" << cam << ";" << warmingTime << ";unchanged as computeTau failed");
        }
    } else if (thcommon::restartWarmUp(_camSlideData[camId], g, _dDtMax[camId], _dDtRef[camId],
                                       _nPosDtMax[camId], warmingTime)) {
        TEMPERATURE_LOG(detailLoggerR, kStatusDebug,
                        "CWTRes;" << cam << ";" << warmingTime << ";reset as warming again");
    } else {
        TEMPERATURE_LOG(detailLoggerR, kStatusDebug,
                        "CWTRes;" << cam << ";" << warmingTime << ";unchanged as d2T > 0");
    }
    return warmingTime;
}

bool TemperatureHandlerR::computeTau(unsigned char camId, double& tau)
{
    try {
        const Table<double>& raw = _camRawData[camId];
        std::map<double, double> samples;
        for (const auto& r : raw)
            if (static_cast<uint32_t>(raw.back().first - r.first) < 600000)
                samples[static_cast<double>(r.first)] = r.second;
        const Vector model = ttool::boot_model_estimation(samples);
        const double a = model[0], b = model[1];
        TEMPERATURE_LOG(g_analyzerLogger, kStatusInfo,
                        "Boot estimation: "
                            << " A = " << a << " B = " << b);
        TEMPERATURE_LOG(detailLoggerR, kStatusDebug,
                        "CWTTD;" << static_cast<int>(camId) << ";"
                                 << ";" << b << ";" << a);
        tau = b;
        _dModelA[camId] = a;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

unsigned int TemperatureHandlerR::computeWarmingTime()
{
    _nWarmingTime[2] = thcommon::sensorWarmingTime(_nWarmingTime, _status);
    TEMPERATURE_LOG(detailLoggerR, kStatusDebug, "CWTg;" << _nWarmingTime[2]);
    return _nWarmingTime[2];
}

void TemperatureHandlerR::updateMeanTemperature()
{
    const double t0 = _dTemperature[0], t1 = _dTemperature[1];
    _dTemperature[2] =
        t0 == NotATemperature || t1 == NotATemperature ? NotATemperature : (t1 + t0) * 0.5;

    if (_bItWarm && !_bCheckEnabled) {
        _status[2] = Analysing;
        if (_camSlideData[0].size() <= 2 || _camSlideData[1].size() <= 2) return;
        TEMPERATURE_LOG(g_analyzerLogger, kStatusInfo,
                        "cameras Idle for t° stable as sensor already warm and gradient can be "
                        "computed");
        for (TempStatus& s : _status) s = Idle;
        _bItWarm = false;
    }

    TempStatus sensor = _status[2];
    if (!thcommon::combineStatuses(_status[0], _status[1], false, sensor))
        ANALYZER_THROW("Impossible mean status " + std::to_string(_status[0]) + " " +
                       std::to_string(_status[1]));
    _status[2] = sensor;
    if (sensor == Warming)
        computeWarmingTime();
    else if (sensor == WarmingAgain)
        _dStepTime = _dResolution / _dLowGradientThreshold;
    else if (sensor == OutOfOrder)
        _dTemperature[2] = NotATemperature;
    else if (sensor == Idle)
        _dStepTime = _dResolution / _dHighGradientThreshold;
    TEMPERATURE_LOG(detailLoggerR, kStatusDebug, "GlobalStatus;" << static_cast<int>(sensor));
}
