// Intake of the readings of TemperatureHandlerR and the tables derived from
// them: quantised steps, sliding means, bounded gradients and their
// derivatives.

#include <log4cplus/loglevel.h>

#include <algorithm>
#include <climits>
#include <cmath>

#include "detection/AnalyzerLogger.h"
#include "detection/TemperatureAlike.h"
#include "detection/TemperatureCommon.h"
#include "detection/TemperatureHandlerR.h"

using thcommon::lastValue;

namespace {

// Beyond this many steps the count is taken in closed form.
constexpr double kIntakeWalkedSteps = 100000.0;

// Signed number of whole resolution steps in a change d; a residue of exactly
// half a step does not count. A change that is not finite, or a resolution
// that is not a positive number, counts no step.
int intakeStepCount(double d, double resolution)
{
    if (!std::isfinite(d) || !std::isfinite(resolution) || !(resolution > 0)) return 0;
    const int s = d > 0 ? 1 : -1;
    const double half = resolution * 0.5;
    if (std::fabs(d) / resolution > kIntakeWalkedSteps)
        return s * static_cast<int>(std::fmin(std::ceil((std::fabs(d) - half) / resolution),
                                              static_cast<double>(INT_MAX)));
    int n = 0;
    while (s * d > half) {
        n += s;
        d -= s * resolution;
        if (std::fabs(d) < half) d = 0;
    }
    return n;
}

}  // namespace

TemperatureHandlerR::TempStatus TemperatureHandlerR::addTemperatureData(unsigned char camId,
                                                                        double temperature)
{
    return thcommon::Alike<TemperatureHandlerR>::publicReading(*this, camId, temperature,
                                                               _dStepTime, TEMPERATURE_SITE);
}

TemperatureHandlerR::TempStatus TemperatureHandlerR::addTemperatureData(unsigned char camId,
                                                                        double temperature,
                                                                        uint32_t time)
{
    return thcommon::Alike<TemperatureHandlerR>::givenReading(*this, camId, temperature, time,
                                                              _dStepTime, TEMPERATURE_SITE);
}

void TemperatureHandlerR::updateTables(unsigned char camId, uint32_t time, double temperature)
{
    thcommon::Alike<TemperatureHandlerR>::takeRaw(*this, camId, time, temperature,
                                                  TEMPERATURE_SITE);
    Table<double>& raw = _camRawData[camId];
    Table<int>& steps = _camSteps[camId];
    Table<double>& dtMin = _camDtMin[camId];
    Table<double>& dtMax = _camDtMax[camId];

    if (raw.size() >= 2) {
        const auto& previous = raw[raw.size() - 2];
        steps.emplace_back(previous.first,
                           intakeStepCount(temperature - previous.second, _dResolution));
    }

    // The true gradient lies within (sum -+ 1) steps over the age of the
    // oldest step inside the window.
    const double window = _dResolution / _dLowGradientThreshold + 2 * _dStepTime;
    long long sum = 0;
    double age = 0.0;
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
        const double entryAge = (time - it->first) * 0.001;
        if (entryAge > window) break;
        sum += it->second;
        age = entryAge;
    }
    double lower = _dLowGradientThreshold, upper = _dLowGradientThreshold;
    if (age > 0) {
        lower = (sum - 1) * _dResolution / age;
        upper = (sum + 1) * _dResolution / age;
    }
    if (steps.size() >= 2) {
        dtMin.emplace_back(time, std::min(lower, upper));
        dtMax.emplace_back(time, std::max(lower, upper));
    }
    if (dtMin.size() >= 2)
        _camDt[camId].emplace_back(time, (lastValue(dtMax) + lastValue(dtMin)) * 0.5);
    thcommon::appendSmoothed(_camDt[camId], _nSmoothSize, time, _camDtSmooth[camId]);

    // Derivative bounds against the step entry three readings back. Resets
    // leave more bounds than steps: the position stays inside the step table.
    const std::size_t m = dtMin.size();
    if (m >= 2) {
        const std::size_t pos = std::min(m - 2, steps.size() - 1);
        const double dt2 = (time - steps[pos].first) * 0.001;
        if (dt2 != 0) {
            const double a = (dtMin[m - 1].second - dtMax[m - 2].second) / dt2;
            const double b = (dtMax[m - 1].second - dtMin[m - 2].second) / dt2;
            _camD2tMin[camId].emplace_back(time, std::min(a, b));
            _camD2tMax[camId].emplace_back(time, std::max(a, b));
        }
    }
}

double TemperatureHandlerR::getDT(unsigned char camId) const
{
    return thcommon::gradient(_camDtSmooth[camId], _camDt[camId]);
}

double TemperatureHandlerR::getD2TInst(unsigned char camId) const
{
    if (_camD2tMin[camId].empty()) return 0.0;
    return (lastValue(_camD2tMax[camId]) + lastValue(_camD2tMin[camId])) * 0.5;
}

double TemperatureHandlerR::getD2T(unsigned char camId) const
{
    return thcommon::gradientSlope(_camDtSmooth[camId], _camDt[camId], _nSmoothSize);
}

double TemperatureHandlerR::getDTMinute(unsigned char) const
{
    return 0.0;
}

bool TemperatureHandlerR::robustDt2(unsigned char camId, double& result)
{
    return thcommon::estimateLineAngle(_camDt[camId], _nSmoothSize, result);
}
