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
#include "detection/TemperatureAlike.h"
#include "detection/TemperatureCommon.h"
#include "detection/TemperatureHandlerR.h"
#include "library/processing/math/Vector.h"

using thcommon::lastValue;

namespace {

using HandlerRStatus = thcommon::Alike<TemperatureHandlerR>;
constexpr int kStatusInfo = log4cplus::INFO_LOG_LEVEL;
constexpr int kStatusDebug = log4cplus::DEBUG_LOG_LEVEL;

}  // namespace

void TemperatureHandlerR::updateMeanTemperature(unsigned char camId)
{
    HandlerRStatus::evaluate(*this, camId, TEMPERATURE_SITE);
}

// Judges stability from the smoothed gradient and, once enough time has passed, from one of its
// bounds. With fewer than two sliding means the camera counts as not stable.
bool TemperatureHandlerR::checkTemperatureStable(unsigned char camId)
{
    TEMPERATURE_CHECK_CAM(camId);
    const Table<double>& slide = _camSlideData[camId];
    if (slide.size() < 2) return false;
    const double g = getDT(camId);
    const TempStatus status = _status[camId];
    const bool inAnalysis = status == Warming || status == Analysing || status == WarmingAgain;
    // Hysteresis: a camera under analysis must fall below the low threshold (default 0.0011) to be
    // stable, while one past the analysis stays stable up to the high one (0.0022). A gradient of
    // 0.0015 therefore leaves either kind as it was, as far as this test goes.
    const double threshold = inAnalysis ? _dLowGradientThreshold : _dHighGradientThreshold;
    HandlerRStatus::stabilityRecords(*this, camId, g, threshold, TEMPERATURE_SITE);

    // A gradient bound is trusted once the readings span the window of a
    // whole step at the threshold of the other side.
    const double tr = _camRawData[camId].empty() ? 0.0 : _camRawData[camId].back().first * 0.001;
    bool stable = std::fabs(g) < threshold;
    if (inAnalysis) {
        // With the defaults this is 1 / 0.0022 + 18.4, about 473 s. Until then the camera cannot
        // be stable, whatever its gradient.
        const bool candidate = tr >= _dResolution / _dHighGradientThreshold + 2 * _dStepTime &&
                               !_camDtMax[camId].empty();
        // The upper bound must agree too. With no net step in the window it is one resolution step
        // over the age, so at the defaults it reaches the low threshold only after about 909 s.
        stable = stable && candidate && std::fabs(lastValue(_camDtMax[camId])) <= threshold;
    } else {
        // Here the wait is about 927 s at the defaults, and the missing bound works the other way:
        // before that the gradient alone decides, afterwards the lower bound can still revoke
        // stability.
        const bool candidate = tr >= _dResolution / _dLowGradientThreshold + 2 * _dStepTime &&
                               !_camDtMin[camId].empty();
        stable = stable && (!candidate || std::fabs(lastValue(_camDtMin[camId])) <= threshold);
    }

    const double lastSeconds = slide.back().first * 0.001;
    const double warmLimit = _dResolution / _dLowGradientThreshold;
    // A sensor taken as warm is reported stable for the first _dResolution /
    // _dLowGradientThreshold seconds, about 909 at the defaults. This return comes before the call
    // to tracked, which such readings never reach.
    if (_bItWarm && lastSeconds <= warmLimit) {
        TEMPERATURE_LOG(g_analyzerLogger, log4cplus::WARN_LOG_LEVEL,
                        "T° checking instable discarded because Considered as warm and time "
                            << lastSeconds << " less or equal to " << warmLimit);
        return true;
    }
    return HandlerRStatus::tracked(*this, camId, g, stable);
}

// Virtual default: no camera is out of order unless a derived class overrides this.
bool TemperatureHandlerR::outOfOrder(unsigned char) const
{
    return false;
}

bool TemperatureHandlerR::checkIsConsideredAsWarm(unsigned char camId) const
{
    // Needs a stored warm status below Warming (the initial 8 fails) and a last raw reading
    // strictly within two resolution steps of the stored temperature. At resolution 1.0 and a
    // stored 30.0, a reading of 31.9 passes and 32.0 does not.
    return _bItWarm && _camSlideData[camId].size() >= 2 && _nWarmStatus < Warming &&
           !_camRawData[camId].empty() &&
           std::fabs(_dWarmTemperature[camId] - lastValue(_camRawData[camId])) < 2 * _dResolution;
}

void TemperatureHandlerR::processEndAnalysis(unsigned char camId)
{
    HandlerRStatus::endAnalysis(*this, camId, TEMPERATURE_SITE);
}

unsigned int TemperatureHandlerR::computeWarmingTime(unsigned char camId)
{
    TEMPERATURE_CHECK_CAM(camId);
    if (HandlerRStatus::constantWarmTime(*this, camId, TEMPERATURE_SITE))
        return _nWarmingTime[camId];
    // Fewer than five sliding means give no estimate; UnknownUI marks the time as unknown, so it
    // must not be read as seconds.
    if (_camSlideData[camId].size() < 5) {
        _nWarmingTime[camId] = UnknownUI;
        HandlerRStatus::warmingRecord(*this, camId, ";Not enough data from _camSlideData",
                                      TEMPERATURE_SITE);
        return _nWarmingTime[camId];
    }
    // The gradient falls back from its largest value: the model's gradient
    // B / (1 + t/1000) goes from the last upper bound down to the low
    // threshold in x seconds.
    const double g = getDT(camId);
    // The flag is true when the instantaneous second derivative has the opposite sign to the
    // recorded largest gradient.
    HandlerRStatus::fromModel(
        *this, camId, getD2TInst(camId) * _dDtMax[camId] < 0, g, _dModelB[camId],
        [this, camId](double b) {
            // Solving B / (1 + x) for each gradient and subtracting cancels the 1. With B = 2.2,
            // an upper bound of 0.0022 and a threshold of 0.0011, this is |1000 - 2000| = 1000 s.
            return std::fabs(b / lastValue(_camDtMax[camId]) - b / _dLowGradientThreshold);
        },
        TEMPERATURE_SITE);
    return _nWarmingTime[camId];
}

// Fits the warm-up model to the recent raw readings: B is returned through tau, A is stored in
// _dModelA. Both are written only after the estimation has succeeded, so a failed one leaves the
// previous values in place.
bool TemperatureHandlerR::computeTau(unsigned char camId, double& tau)
{
    try {
        const Table<double>& raw = _camRawData[camId];
        std::map<double, double> samples;
        // Only readings less than 600 s older than the newest take part. The unsigned difference
        // stays right when the millisecond counter wraps. An empty table skips the loop, so back()
        // is not called on it.
        for (const auto& r : raw)
            if (static_cast<uint32_t>(raw.back().first - r.first) < 600000)
                samples[static_cast<double>(r.first)] = r.second;
        const Vector model = ttool::boot_model_estimation(samples);
        const double a = model[0], b = model[1];
        TEMPERATURE_LOG(g_analyzerLogger, kStatusInfo,
                        "Boot estimation: "
                            << " A = " << a << " B = " << b);
        TEMPERATURE_LOG(thcommon::detailLogger(*this), kStatusDebug,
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
    return HandlerRStatus::sensorWarmingTime(*this, TEMPERATURE_SITE);
}

void TemperatureHandlerR::updateMeanTemperature()
{
    HandlerRStatus::combine(*this, TEMPERATURE_SITE);
}
