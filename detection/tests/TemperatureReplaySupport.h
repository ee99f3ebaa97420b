/*
 * Builds seeded warm-up readings and steps a handler and a vector-based model through them side by
 * side. Oracle::read files a reading in a camera's tables, evaluate moves that camera's status on,
 * and combine derives the sensor's from both. Replay::play gives both sides the same reading and
 * lets agree compare statuses, warming times, temperatures and the time to idle. The sides share
 * no settings, so a change has to go through Replay's methods, which apply it to both.
 */
#pragma once

// Warm-up sequences and an oracle of the temperature handlers' intake and
// decision rules: a plain re-statement of them over vectors, sharing no code
// with the handlers, in the rules of TemperatureHandlerR or, with `earlier`,
// of TemperatureHandler. Replay drives a handler and the oracle alike through
// the public intake on the manual clock and compares them at every reading.

#include <log4cplus/logger.h>
#include <log4cplus/loglevel.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "detection/TemperatureHandler.h"
#include "detection/TemperatureHandlerR.h"
#include "detection/tests/TemperatureTestSupport.h"
#include "testing/TestSupport.h"

namespace trreplay {

// ---- the oracle ----------------------------------------------------------

enum OracleStatus {
    // The numbers are compared with the handler's _status, and their order counts: values below 5
    // are settled states, and several conditions test with less-than or greater-than.
    oIdle = 0,
    oAboveValid = 1,
    oAboveWorking = 2,
    oBelowWorking = 3,
    oBelowValid = 4,
    oWarming = 5,
    oAnalysing = 6,
    oWarmingAgain = 7,
    oOutOfOrder = 8,
};
constexpr double oNaT = -3600.0;
constexpr long oNoTime = -8600;
constexpr unsigned oUnknown = 65535;

// t is in ms since startMs; v holds degrees in raw and slide, degrees per second in the gradient
// tables, and degrees per second squared in d2lo and d2hi.
struct OracleSample {
    uint32_t t;
    double v;
};

struct OracleCam {
    // raw holds the readings and slide their means over the window; lo and hi bound the gradient,
    // mid is its estimate and smooth the mean of the last smoothN estimates. The earlier rules
    // leave lo, hi and the d2 tables empty.
    std::vector<OracleSample> raw, slide, lo, hi, mid, smooth, d2lo, d2hi;
    std::vector<std::pair<uint32_t, int>> steps;
    int status = oAnalysing;
    bool analysed = false, invalid = false;
    double temp = oNaT, ref = oNaT, warmT = -200.0, a = 0.0, b = 0.0;
    // dtMax is the signed gradient at the warm-up's peak, so the sign of a product with it tells
    // whether another change goes the same way.
    double dtMax = 0.0, dtRef = 0.0;
    // -1 means that no peak is recorded; stable then records the current gradient as one.
    int posDtMax = -1;
    unsigned wt = 1800;
    double tau = 0.0;        // earlier rules
    uint32_t warmStart = 0;  // earlier rules
};

struct Oracle {
    bool earlier = false;  // the rules of TemperatureHandler
    OracleCam cam[2];
    int sensor = oAnalysing;
    // combine writes this while the sensor is Warming, so the last value remains after the sensor
    // has left that state.
    unsigned sensorWt = oUnknown;
    double sensorTemp = oNaT;
    double res = 1.0, stepTime = 9.2, range = 5.0, tMin = 0.0, tMax = 70.0;
    // In degrees per second: 0.0022 is 7.92 degrees per hour and 0.0011 is 3.96.
    double high = 0.0022, low = 0.0011;
    unsigned delay = 0, window = 1, tableSize = 16, warmDelay = 1800, smoothN = 5;
    unsigned timeDelay = 0;
    bool constant = false, check = true, itWarm = false;
    unsigned warmStatus = 8;
    // Elapsed time of the first reading. While it is oNoTime, read keeps moving startMs to the
    // current clock.
    long first = oNoTime;
    uint64_t startMs = 0;
    bool started = false;

    static void keepLast(std::vector<OracleSample>& v, std::size_t n)
    {
        if (v.size() > n) v.erase(v.begin(), v.end() - n);
    }

    double dt(const OracleCam& k) const
    {
        if (!k.smooth.empty()) return k.smooth.back().v;
        if (!k.mid.empty()) return k.mid.back().v;
        return 0.0;
    }

    // Rounds to the nearest whole step, with exactly half a step counting as none: at res 0.1 a
    // change of 0.26 gives 3 and -0.26 gives -3. res has to be positive, or the loop would not
    // end.
    int steps(double d) const
    {
        const int s = d > 0 ? 1 : -1;
        int n = 0;
        while (s * d > res * 0.5) {
            n += s;
            d -= s * res;
            if (std::fabs(d) < res * 0.5) d = 0;
        }
        return n;
    }

    void smoothen(OracleCam& k, uint32_t t) const
    {
        if (k.mid.size() < smoothN) return;
        double s = 0;
        for (std::size_t i = k.mid.size() - smoothN; i < k.mid.size(); ++i) s += k.mid[i].v;
        k.smooth.push_back({t, s / smoothN});
    }

    // Earlier rules: the finite difference of the sliding means, and the
    // largest gradient of the warm-up followed as it comes.
    void earlierTables(OracleCam& k, uint32_t t)
    {
        const std::size_t n = k.slide.size();
        if (n > 1) {
            const uint32_t span = k.slide[n - 1].t - k.slide[n - 2].t;
            k.mid.push_back({t, (k.slide[n - 1].v - k.slide[n - 2].v) / (span * 0.001)});
            keepLast(k.mid, tableSize);
        }
        // smoothen may add nothing; comparing sizes keeps an old mean from being judged a second
        // time.
        const std::size_t before = k.smooth.size();
        smoothen(k, t);
        if (k.smooth.size() == before || k.posDtMax == -1) return;
        const double g = k.smooth.back().v;
        const double thr = sensor == oWarming || sensor == oAnalysing ? low : high;
        // The product is positive for gradients of the same sign, so a cooling phase cannot
        // replace a warming peak. The limit follows the sensor's status, not this camera's.
        if (g * k.dtMax > 0 && std::fabs(g) >= std::fabs(k.dtMax) && std::fabs(g) > thr) {
            k.dtMax = g;
            k.posDtMax = static_cast<int>(k.smooth.size()) - 1;
        }
        if (g * k.dtMax > 0 && std::fabs(k.dtRef) > std::fabs(g)) k.dtRef = g;
    }

    void tables(OracleCam& k, uint32_t t, double T)
    {
        k.raw.push_back({t, T});
        const std::size_t r = k.raw.size();
        if (!earlier && r >= 2) k.steps.push_back({k.raw[r - 2].t, steps(T - k.raw[r - 2].v)});
        if (r >= window) {
            double sum = 0;
            for (std::size_t i = r - window; i < r; ++i) sum += k.raw[i].v;
            k.temp = sum / window;
            k.slide.push_back({t, k.temp});
        }
        if (earlier) return earlierTables(k, t);
        // Time in which a drift at the low limit makes one step, plus two reading intervals: with
        // res 0.1 and stepTime 9.2 that is 90.9 + 18.4 = 109.3 s.
        const double span = res / low + 2 * stepTime;
        int sum = 0;
        double age = 0;
        for (std::size_t i = k.steps.size(); i-- > 0;) {
            const double a = static_cast<uint32_t>(t - k.steps[i].first) * 0.001;
            if (a > span) break;
            sum += k.steps[i].second;
            age = a;
        }
        // The sum of steps can be off by one either way, which gives the bounds: three steps of
        // 0.1 in 100 s mean 0.002 to 0.004 degrees per second. With no step inside the span both
        // bounds are low, so the estimate sits right at the limit.
        double lower = low, upper = low;
        if (age > 0) {
            lower = (sum - 1) * res / age;
            upper = (sum + 1) * res / age;
        }
        // Bounds start with the second step, so after r readings steps has r - 1 entries and lo
        // has r - 2. The index m - 2 below depends on that.
        if (k.steps.size() >= 2) {
            k.lo.push_back({t, std::min(lower, upper)});
            k.hi.push_back({t, std::max(lower, upper)});
        }
        const std::size_t m = k.lo.size();
        if (m >= 2) k.mid.push_back({t, (k.hi.back().v + k.lo.back().v) * 0.5});
        smoothen(k, t);
        if (m >= 2) {
            // The extreme changes of the gradient run from the old upper bound to the new lower
            // one, and the reverse. The divisor reaches back to the start of step m - 2, three
            // readings before the newest.
            const double dt2 = static_cast<uint32_t>(t - k.steps[m - 2].first) * 0.001;
            const double x = (k.lo[m - 1].v - k.hi[m - 2].v) / dt2;
            const double y = (k.hi[m - 1].v - k.lo[m - 2].v) / dt2;
            k.d2lo.push_back({t, std::min(x, y)});
            k.d2hi.push_back({t, std::max(x, y)});
        }
    }

    // A camera counts as already warm if warmStatus is a settled one and its newest reading is
    // less than two resolution steps from warmT: at res 0.1, 36.1 matches 36.0.
    bool warm(const OracleCam& k) const
    {
        return itWarm && k.slide.size() >= 2 && warmStatus < 5 &&
               std::fabs(k.warmT - k.raw.back().v) < 2 * res;
    }

    // More than a query: with two or more means, a false result leaves a peak recorded in
    // posDtMax, dtMax and dtRef, which evaluate expects.
    bool stable(OracleCam& k)
    {
        const std::size_t n = k.slide.size();
        if (n < 2) return false;
        const double g = dt(k);
        if (earlier) {
            const double thr = k.status == oWarming || k.status == oAnalysing ? low : high;
            if (itWarm && k.slide.back().t * 0.001 < 0.5 / thr) return true;
            const bool s = std::fabs(g) < thr;
            if (!s && k.posDtMax == -1) {
                k.posDtMax = static_cast<int>(n) - 1;
                k.dtMax = g;
                k.dtRef = g;
            }
            return s;
        }
        const bool analysing =
            k.status == oWarming || k.status == oAnalysing || k.status == oWarmingAgain;
        const double thr = analysing ? low : high;
        const double tr = k.raw.back().t * 0.001;
        // During a warm-up steadiness has to be shown: even the upper bound must lie within the
        // limit. At res 0.1 constant readings get there when 0.1 / age drops to 0.0011, after
        // about 91 s. Later it is the reverse: an estimate within the limit is doubted only if the
        // lower bound lies beyond it.
        bool s;
        if (analysing)
            s = std::fabs(g) < thr && tr >= res / high + 2 * stepTime && !k.hi.empty() &&
                std::fabs(k.hi.back().v) <= thr;
        else
            s = std::fabs(g) < thr && (!(tr >= res / low + 2 * stepTime && !k.lo.empty()) ||
                                       std::fabs(k.lo.back().v) <= thr);
        // A device reported warm passes as stable for its first res / low seconds; returning here
        // also keeps a peak from being recorded.
        if (itWarm && k.slide.back().t * 0.001 <= res / low) return true;
        if (!s && k.posDtMax == -1) {
            k.posDtMax = static_cast<int>(n) - 1;
            k.dtMax = g;
            k.dtRef = g;
        }
        return s;
    }

    // Earlier rules: slope of the smoothed gradients (of the estimates while
    // fewer than two are smoothed), per second.
    double slope(const OracleCam& k) const
    {
        const std::size_t n = k.smooth.size();
        if (n >= 2) {
            const std::size_t j = n < smoothN ? n - 2 : n - smoothN;
            return (k.smooth[n - 1].v - k.smooth[j].v) * 1000 /
                   static_cast<uint32_t>(k.smooth[n - 1].t - k.smooth[j].t);
        }
        if (k.mid.size() > 1)
            return (k.mid.back().v - k.mid.front().v) * 1000 /
                   static_cast<uint32_t>(k.mid.back().t - k.mid.front().t);
        return 0.0;
    }

    // Earlier rules: the change per second of the raw readings back to the
    // first one more than 55 s older than the newest (or the oldest).
    static double minute(const OracleCam& k)
    {
        const std::size_t n = k.raw.size();
        if (n < 2) return 0.0;
        // With readings 30 s apart, the one 30 s back is passed over and the one 60 s back is
        // used.
        std::size_t j = n - 2;
        while (j > 0 && static_cast<uint32_t>(k.raw[n - 1].t - k.raw[j].t) <= 55000) --j;
        return (k.raw[n - 1].v - k.raw[j].v) * 1000 /
               static_cast<uint32_t>(k.raw[n - 1].t - k.raw[j].t);
    }

    // Direction angle of the orthogonal regression line of (x, y) points, in
    // (-pi/2, pi/2]; false without a direction.
    static bool orthogonalAngle(const std::vector<std::pair<double, double>>& xy, double& angle)
    {
        if (xy.size() < 2) return false;
        double mx = 0, my = 0;
        for (const auto& p : xy) mx += p.first, my += p.second;
        mx /= xy.size();
        my /= xy.size();
        double cxx = 0, cxy = 0, cyy = 0;
        for (const auto& p : xy) {
            cxx += (p.first - mx) * (p.first - mx);
            cxy += (p.first - mx) * (p.second - my);
            cyy += (p.second - my) * (p.second - my);
        }
        if (cxy == 0 && cxx == cyy) return false;
        // Half the angle of the covariance terms gives the main axis: for (0, 0) and (1, 1) it is
        // atan2(1, 0) / 2 = pi/4.
        angle = 0.5 * std::atan2(2 * cxy, cxx - cyy);
        if (angle <= -M_PI / 2) angle += M_PI;
        return true;
    }

    // Angle of the line through the last smoothN + 1 estimates.
    bool lineAngle(const std::vector<OracleSample>& mid, double& angle) const
    {
        if (mid.size() <= smoothN + 1) return false;
        std::vector<std::pair<double, double>> xy;
        for (std::size_t i = mid.size() - smoothN - 1; i < mid.size(); ++i)
            xy.push_back({mid[i].t * 0.001, mid[i].v});
        return orthogonalAngle(xy, angle);
    }

    // Earlier rules: the time constant of the gradient's decay since the
    // start of the warm-up, from the line through ln |g| against time.
    bool decay(const OracleCam& k, double& tau) const
    {
        if (k.slide.empty()) return false;
        // Newest mean at or before the start of the warm-up, or the oldest one kept if the table
        // no longer reaches that far back.
        std::size_t from = 0;
        for (std::size_t i = k.slide.size(); i-- > 0;)
            if (k.slide[i].t <= k.warmStart) {
                from = i;
                break;
            }
        const double diff = k.slide.back().v - k.slide[from].v;
        if (diff * k.dtMax <= 0) return false;
        long long lower = 0;
        for (std::size_t i = k.smooth.size(); i-- > 0;)
            if (k.smooth[i].t <= k.warmStart) {
                lower = static_cast<long long>(i);
                break;
            }
        // Starting no earlier than the peak leaves out the gradient's rise, which would distort
        // the slope of the decay.
        lower = std::max<long long>(lower, k.posDtMax);
        std::vector<std::pair<double, double>> xy;
        for (long long i = static_cast<long long>(k.smooth.size()) - 1; i >= lower && i >= 0; --i) {
            const double g = k.smooth[i].v;
            if (std::fabs(g) > 0.001 && g * diff > 0)
                xy.push_back({k.smooth[i].t * 0.001, std::log(std::fabs(g))});
        }
        double angle = 0;
        if (!orthogonalAngle(xy, angle) || angle == 0) return false;
        // tau is negative for a shrinking gradient: a fall from 0.01 to 0.01 / e in 600 s has the
        // slope -1/600 and gives -600. The caller takes the absolute value of its product.
        tau = 1 / std::tan(angle);
        return true;
    }

    // Least squares of A + B ln(1 + t/1000); one sample: the minimum-norm pair.
    static bool fit(const std::vector<OracleSample>& raw, double& a, double& b)
    {
        std::vector<std::pair<double, double>> xy;
        for (const auto& r : raw)
            if (static_cast<uint32_t>(raw.back().t - r.t) < 600000)
                xy.push_back({std::log(1 + 0.001 * r.t), r.v});
        if (xy.empty()) return false;
        if (xy.size() == 1) {
            const double x = xy[0].first, y = xy[0].second;
            a = y / (1 + x * x);
            b = y * x / (1 + x * x);
            return true;
        }
        double mx = 0, my = 0;
        for (const auto& p : xy) mx += p.first, my += p.second;
        mx /= xy.size();
        my /= xy.size();
        double sxx = 0, sxy = 0;
        for (const auto& p : xy) {
            sxx += (p.first - mx) * (p.first - mx);
            sxy += (p.first - mx) * (p.second - my);
        }
        b = sxy / sxx;
        a = my - b * mx;
        return true;
    }

    unsigned warmingTime(OracleCam& k)
    {
        // A fixed countdown that ignores the gradient: with a newest reading 30 s after the first,
        // a delay of 1800 leaves 1770. Before a reading it is the full delay.
        if (constant || !check) {
            k.wt = k.raw.empty() ? warmDelay
                                 : warmDelay - static_cast<uint32_t>(k.raw.back().t -
                                                                     static_cast<uint32_t>(first)) /
                                                   1000;
            return k.wt;
        }
        const std::size_t n = k.slide.size();
        const double g = dt(k);
        // The earlier rules give no estimate until smooth reaches five entries counted from
        // posDtMax and the gradient has moved 0.0005 away from the peak; the current ones ask for
        // five means.
        if (earlier) {
            if (int(k.smooth.size()) - k.posDtMax < 5 ||
                std::fabs(k.smooth.back().v - k.dtMax) < 0.0005)
                return k.wt = oUnknown;
        } else if (n < 5) {
            return k.wt = oUnknown;
        }
        // With the opposite sign to dtMax the gradient is shrinking, and the curve can be
        // extrapolated to the low limit.
        const double d2 = earlier          ? slope(k)
                          : k.d2lo.empty() ? 0.0
                                           : (k.d2hi.back().v + k.d2lo.back().v) * 0.5;
        if (earlier && d2 * k.dtMax < 0) {
            double tau = 0;
            k.tau = 0;
            if (decay(k, tau)) {
                k.tau = tau;
                // Time for an exponential decay to reach the low limit: tau -600 and a gradient of
                // 0.0044 give 600 ln 4, or 831 s after the cast. A result that is not finite or
                // too long leaves the previous estimate.
                const double x = std::fabs(tau * (std::log(std::fabs(g)) - std::log(low)));
                if (std::isfinite(x) && x < 7200) k.wt = static_cast<unsigned>(x);
            }
        } else if (d2 * k.dtMax < 0) {
            double a = 0, b = 0;
            if (fit(k.raw, a, b)) {
                k.b = b;
                k.a = a;
                // The curve's gradient is B / (1 + s), so the time left is the difference of B /
                // gradient: B 1.6 and an upper bound of 0.002 give 1454.5 - 800, or 654 s after
                // the cast.
                const double x = std::fabs(b / k.hi.back().v - b / low);
                if (std::isfinite(x) && x < 7200) k.wt = static_cast<unsigned>(x);
            } else {
                k.b = 0;
            }
        } else if (n - 1 > 5) {
            // The gradient is not shrinking. If none of the last three changes went against the
            // peak, and the gradient lies further from dtRef than half the distance to dtMax, it
            // becomes the new peak and the estimate is void.
            bool back = false;
            for (std::size_t i = n - 3; i < n; ++i)
                back = back || (k.slide[i - 1].v - k.slide[i].v) * k.dtMax > 0;
            const double d = std::fabs(k.dtMax - k.dtRef);
            if (!back && d != 0 && std::fabs(g - k.dtRef) > d / 2) {
                k.dtMax = g;
                k.dtRef = g;
                k.posDtMax = static_cast<int>(n) - 1;
                k.wt = oUnknown;
            }
        }
        return k.wt;
    }

    void endAnalysis(OracleCam& k)
    {
        k.wt = oUnknown;
        if (constant || !check || k.slide.empty()) {
            k.status = oWarming;
            return;
        }
        // analysed stays false on this path, so the spacing limit that read applies after an
        // analysis does not start here.
        if (!earlier && warm(k)) {
            k.status = oIdle;
            return;
        }
        // The peak is searched in the direction of the total change; a change of exactly 0 admits
        // both signs.
        if (!k.analysed) {
            const double diff = k.slide.back().v - k.slide.front().v;
            k.dtMax = 0;
            for (std::size_t i = 0; i < k.smooth.size(); ++i) {
                const double g = k.smooth[i].v;
                if ((g * diff > 0 || diff == 0) && std::fabs(g) > std::fabs(k.dtMax)) {
                    k.dtMax = g;
                    k.posDtMax = static_cast<int>(i);
                }
            }
        }
        const bool flat = std::fabs(dt(k)) < low && k.smooth.size() > 1;
        if (earlier) {
            double angle = 0;
            const bool rising = !lineAngle(k.mid, angle) || angle > 0;
            // Returning leaves the status at Analysing, so the next evaluation tries again. This
            // happens with two readings or fewer, or if the smoothed gradient is flat although the
            // last minute changed by at least 0.3 * low per second and the estimates rise. Too few
            // estimates for a line count as rising.
            if (k.raw.size() <= 2 || (flat && !(std::fabs(minute(k)) < 0.3 * low) && rising))
                return;
            if (!k.analysed) k.warmStart = k.slide.back().t;
            k.analysed = true;
            k.status = oIdle;
        } else {
            k.analysed = true;
            k.status = stable(k) ? oIdle : oWarming;
        }
        // The status set above stands, so a flat gradient that stable has not confirmed ends in
        // Warming with an unknown time.
        if (flat) {
            k.posDtMax = -1;
            k.dtMax = 0;
            return;
        }
        k.dtRef = k.dtMax;
        // Without an estimate the camera goes back to Analysing, even if it was just set to Idle;
        // as analysed is set, the next evaluation tries again without waiting for the delay.
        k.status = warmingTime(k) == oUnknown ? oAnalysing : oWarming;
    }

    // The longer of the two times. An unknown one is ignored if its camera has settled: unknown
    // and Idle beside 654 gives 654. If the camera has not settled, the previous sensor value is
    // kept.
    unsigned combinedWarmingTime() const
    {
        const unsigned w0 = cam[0].wt, w1 = cam[1].wt;
        if (w0 == oUnknown && cam[0].status < 5) return w1;
        if (w1 == oUnknown && cam[1].status < 5) return w0;
        if (w0 == oUnknown || w1 == oUnknown) return sensorWt;
        return std::max(w0, w1);
    }

    void combine()
    {
        const double t0 = cam[0].temp, t1 = cam[1].temp;
        sensorTemp = t0 == oNaT || t1 == oNaT ? oNaT : (t1 + t0) * 0.5;
        // With the check off, a device reported warm turns Idle as a whole once both cameras have
        // three means; clearing itWarm makes this happen once per report.
        if (itWarm && !check) {
            sensor = oAnalysing;
            if (cam[0].slide.size() <= 2 || cam[1].slide.size() <= 2) return;
            cam[0].status = cam[1].status = sensor = oIdle;
            itWarm = false;
        }
        const int s0 = cam[0].status, s1 = cam[1].status;
        const auto any = [&](int s) { return s0 == s || s1 == s; };
        // The first match wins, so one camera that is still analysing holds the sensor there
        // whatever the other has reached.
        if (any(oAnalysing)) {
            sensor = oAnalysing;
        } else if (earlier && any(oWarmingAgain)) {
            sensor = oWarmingAgain;
        } else if (any(oWarming)) {
            sensor = oWarming;
            sensorWt = combinedWarmingTime();
        } else if (any(oWarmingAgain)) {
            sensor = oWarmingAgain;
            // Accepted readings must now be far enough apart for a drift at the low limit to make
            // a step, 0.1 / 0.0011 = 90.9 s at res 0.1; Idle shortens this to 0.1 / 0.0022 = 45.5
            // s.
            stepTime = res / low;
        } else if (any(oOutOfOrder)) {
            sensor = oOutOfOrder;
            sensorTemp = oNaT;
        } else if (s0 == oIdle && s1 == oIdle) {
            sensor = oIdle;
            if (!earlier) stepTime = res / high;
        } else {
            for (int s : {oAboveValid, oBelowValid, oAboveWorking, oBelowWorking})
                if (any(s)) {
                    sensor = s;
                    break;
                }
        }
    }

    void evaluate(int c)
    {
        OracleCam& k = cam[c];
        if (earlier && itWarm && (!check || constant) && k.status < oAnalysing) k.status = oWarming;
        if (k.raw.size() < window) return;
        if (k.status == oAnalysing && !(earlier && itWarm && !check)) {
            const int64_t wait = !constant && check ? int64_t(delay) * 1000 : 0;
            if (k.analysed || (!earlier && warm(k)) || int64_t(k.raw.back().t) - first >= wait)
                endAnalysis(k);
        }
        // sensor still has its status from before this evaluation, so a camera that has just ended
        // its analysis stays Warming until a later one.
        if (k.status == oWarming && sensor == oWarming) {
            if (!constant && check) {
                if (!earlier && stable(k)) k.status = oIdle;
            } else if (static_cast<uint32_t>(k.raw.back().t - static_cast<uint32_t>(first)) >=
                       uint64_t(warmDelay) * 1000) {
                k.wt = 0;
                k.status = oIdle;
            }
        }
        if (check && k.status != oWarming && k.status != oAnalysing && k.status != oOutOfOrder) {
            // Keeps the window and one older reading, enough for the next mean and the next step.
            if (k.raw.size() > window + 1) k.raw.erase(k.raw.begin(), k.raw.end() - (window + 1));
            if (stable(k)) {
                k.wt = oUnknown;
                const double m = k.slide.back().v;
                // The valid limits come before the working range: with ref 36 and range 5, 41.5 is
                // above the working range and 70.5 above the valid one.
                k.status = m > tMax            ? oAboveValid
                           : m < tMin          ? oBelowValid
                           : m > k.ref + range ? oAboveWorking
                           : m < k.ref - range ? oBelowWorking
                                               : oIdle;
                keepLast(k.slide, tableSize);
                keepLast(k.smooth, tableSize);
                // Forgetting the peak lets the next unstable result record a fresh one.
                k.posDtMax = -1;
                k.dtMax = 0;
                k.dtRef = 0;
            } else {
                EXPECT_NE(k.posDtMax, -1);
                k.wt = oUnknown;
                k.status = oWarmingAgain;
            }
        }
        if (k.status == oWarming) warmingTime(k);
        combine();
    }

    void reevaluate()
    {
        // Camera 0 goes first, since its combine may change the sensor status that camera 1's
        // evaluation reads. Without a full window evaluate returns early, so a call before the
        // first reading changes no status.
        evaluate(0);
        evaluate(1);
    }

    int read(int c, double T, uint64_t nowMs)
    {
        if (first == oNoTime) startMs = nowMs;
        const uint32_t el = static_cast<uint32_t>(nowMs - startMs);
        OracleCam& k = cam[c];
        // A reading that comes too soon is dropped before its value is looked at, so it touches
        // neither the tables nor the invalid flag.
        if (k.analysed && !k.raw.empty() &&
            static_cast<uint32_t>(el - k.raw.back().t) * 0.001 < (earlier ? 25.0 : stepTime))
            return k.status;
        if (earlier && !k.raw.empty() &&
            static_cast<uint32_t>(el - k.raw.back().t) < 0.8 * timeDelay)
            return k.status;
        if (first == oNoTime) first = el;
        if (T == oNaT) {
            k.invalid = true;
            const OracleCam& other = cam[1 - c];
            // With both cameras' latest readings invalid, all three go out of order. Later
            // readings alone do not lift that, because evaluate leaves such a camera's status as
            // it is.
            if (other.invalid) {
                cam[0].status = cam[1].status = sensor = oOutOfOrder;
                return k.status;
            }
            if (other.raw.empty()) return k.status;
            // A single invalid camera takes over the other's latest reading, so its tables go on
            // without a gap.
            T = other.raw.back().v;
        } else {
            k.invalid = false;
        }
        tables(k, el, T);
        evaluate(c);
        return k.status;
    }

    // -1 for an unknown time; `refused` while the analysis goes on.
    long timeToIdle(uint64_t nowMs, bool& refused)
    {
        refused = sensor == oAnalysing || sensor == oWarmingAgain;
        if (refused) return 0;
        if (constant || !check) {
            // The countdown is measured to the clock, not to the newest reading. This query also
            // changes state: once warmDelay has passed it turns the cameras and the sensor Idle.
            const uint32_t e = static_cast<uint32_t>(static_cast<uint32_t>(nowMs - startMs) -
                                                     static_cast<uint32_t>(first)) /
                               1000;
            for (OracleCam* k : {&cam[0], &cam[1]}) {
                if (warmDelay > e) {
                    k->wt = warmDelay - e;
                } else {
                    k->status = oIdle;
                    k->wt = 0;
                }
            }
            if (warmDelay > e) {
                sensorWt = warmDelay - e;
            } else {
                sensor = oIdle;
                sensorWt = 0;
            }
        }
        if (sensor == oWarming) return sensorWt == oUnknown ? -1 : long(sensorWt);
        return 0;
    }

    void useConstantWarm(bool on, uint64_t nowMs)
    {
        constant = on;
        if (!on || sensor < oWarming) return;
        // Before a first reading the countdown starts now; setting first keeps read from moving
        // startMs later.
        if (first == oNoTime) {
            startMs = nowMs;
            first = 0;
        }
        cam[0].status = cam[1].status = sensor = oWarming;
        for (OracleCam& k : cam)
            k.wt = k.raw.empty() ? warmDelay
                                 : warmDelay - static_cast<uint32_t>(k.raw.back().t -
                                                                     static_cast<uint32_t>(first)) /
                                                   1000;
        sensorWt = combinedWarmingTime();
    }

    void checkEnabled(bool on, uint64_t nowMs)
    {
        check = on;
        // Switching the check off during a warm-up starts the fixed countdown, and constant stays
        // set when the check is switched on again.
        if (!on && sensor >= oWarming) useConstantWarm(true, nowMs);
    }
};

// ---- the sequences -------------------------------------------------------

// Temperature of a camera at s seconds after power-up.
using Curve = std::function<double(double)>;

inline Curve bootCurve(double a, double b)
{
    // The same form that Oracle::fit assumes; a 22 and b 1.6 give about 32.2 degrees after 600 s.
    return [a, b](double s) { return a + b * std::log(1 + s); };
}

struct Reading {
    double t0, t1;
};

// One reading per camera every `period` seconds: the curves plus seeded noise,
// quantised to the resolution.
inline std::vector<Reading> sequence(unsigned seed, int count, double period, const Curve& c0,
                                     const Curve& c1, double resolution, double noise)
{
    std::mt19937 rng(seed);
    const auto jitter = [&] {
        double u = 0;
        // The sum of four uniform values has mean 2 and variance 1/3, so the factor sqrt(3) makes
        // noise the standard deviation. The C++ standard fixes the output of mt19937 but not that
        // of its distributions, so a seed repeats its draws on other libraries too.
        for (int i = 0; i < 4; ++i) u += rng() / 4294967296.0;
        return (u - 2.0) * noise * std::sqrt(3.0);
    };
    const auto quantise = [&](double v) { return resolution * std::round(v / resolution); };
    std::vector<Reading> out;
    for (int i = 0; i < count; ++i) {
        const double s = i * period;
        const double v0 = quantise(c0(s) + jitter());
        const double v1 = quantise(c1(s) + jitter());
        out.push_back({v0, v1});
    }
    return out;
}

// Flat at `from`, then a ramp of `rise` degrees over `length` seconds from
// `start` on.
inline Curve stepCurve(double from, double start, double rise, double length)
{
    return [=](double s) {
        if (s <= start) return from;
        // min holds the curve at the end of the ramp: from 36, a rise of 4 over 200 s gives 38
        // after 100 s and 40 from 200 s on.
        return from + rise * std::min(1.0, (s - start) / length);
    };
}

// Both cameras warming up from cold, 0.1 degree readings with 0.02 of noise.
inline std::vector<Reading> coldStart(unsigned seed, int count, double period)
{
    return sequence(seed, count, period, bootCurve(22.0, 1.6), bootCurve(21.5, 1.7), 0.1, 0.02);
}

// A cold start whose camera 1 gives invalid readings 40 to 59, both cameras
// at reading 80.
inline std::vector<Reading> invalidReadings(double period)
{
    auto readings = coldStart(71, 140, period);
    // Written in after the quantising, because oNaT is recognised by an exact comparison.
    for (std::size_t i = 40; i < 60; ++i) readings[i].t1 = oNaT;
    readings[80].t0 = readings[80].t1 = oNaT;
    return readings;
}

// ---- the replay ----------------------------------------------------------

// Quiet detail and main loggers for long replays (their records are tested
// elsewhere); restored afterwards.
struct QuietTemperatureLogs {
    log4cplus::Logger logger = log4cplus::Logger::getInstance("Analyzer");
    log4cplus::LogLevel level = logger.getLogLevel();
    QuietTemperatureLogs() { logger.setLogLevel(log4cplus::ERROR_LOG_LEVEL); }
    ~QuietTemperatureLogs() { logger.setLogLevel(level); }
};

// H: trtest::Handler or trtest::EarlierHandler.
template <class H>
struct Replay {
    // Selects the rules at compile time. A branch that if constexpr rejects is not instantiated,
    // so it may name members that this handler lacks.
    static constexpr bool current = std::is_base_of<TemperatureHandlerR, H>::value;

    // Members are built in this order, so the handler starts under the manual clock and the quiet
    // loggers and is destroyed before them.
    trtest::Clocks clocks;
    QuietTemperatureLogs quiet;
    H h;
    Oracle o;
    uint64_t nowMs = 0;
    std::vector<std::set<int>> seen = std::vector<std::set<int>>(3);
    // Successive statuses of cameras 0, 1 and the sensor, with the reading.
    std::vector<std::vector<std::pair<std::size_t, int>>> path =
        std::vector<std::vector<std::pair<std::size_t, int>>>(3);
    std::size_t reading = 0;
    int estimates = 0;  // times to idle of more than 0 s
    int fits = 0;       // readings after a time constant was fitted (earlier rules)

    Replay() { o.earlier = !current; }

    // Both sides configured alike.
    void resolution(double r)
    {
        if constexpr (current) h.setResolution(r);
        // The earlier rules take no decision from res, so for them this changes nothing.
        o.res = r;
    }
    void thresholds(double highPerHour, double lowPerHour)
    {
        h.setTempGradientThresholds(highPerHour, lowPerHour);
        o.high = highPerHour / 3600;
        o.low = lowPerHour / 3600;
        o.reevaluate();
    }
    void validRange(double tMin, double tMax)
    {
        h.setValidTemperatureRange(tMin, tMax);
        o.tMin = tMin;
        o.tMax = tMax;
        o.reevaluate();
    }
    void analysisDelay(unsigned s)
    {
        h.setAnalysisDelay(s);
        o.delay = s;
        o.reevaluate();
    }
    void warmDelay(unsigned s)
    {
        h.setWarmDelay(s);
        o.warmDelay = s;
        // A running countdown takes the new delay at once; reevaluate then deducts the time
        // already passed if there are readings.
        if ((o.constant || !o.check) && o.sensor >= oWarming)
            o.cam[0].wt = o.cam[1].wt = o.sensorWt = s;
        o.reevaluate();
    }
    void references(double r0, double r1)
    {
        h.setReferenceTemperature(0, r0);
        o.cam[0].ref = r0;
        o.evaluate(0);
        h.setReferenceTemperature(1, r1);
        o.cam[1].ref = r1;
        o.evaluate(1);
    }
    void itWarm(double t0, double t1, unsigned status)
    {
        if constexpr (current)
            h.setItWarm(t0, t1, status);
        else
            h.setItWarm();
        // Nothing is re-evaluated here, so the report takes effect with the next evaluation. The
        // earlier rules use neither the temperatures nor the status.
        o.cam[0].warmT = t0;
        o.cam[1].warmT = t1;
        o.warmStatus = status;
        o.itWarm = true;
    }
    void constantWarm()
    {
        h.useConstantWarm(true);
        o.useConstantWarm(true, nowMs);
    }
    void checkOff()
    {
        h.temperatureCheckEnabled(false);
        o.checkEnabled(false, nowMs);
    }

    ::testing::AssertionResult agree()
    {
        // Statuses are compared before the time to idle is asked for, because that query may
        // change them.
        for (unsigned char i = 0; i < 3; ++i) {
            const int expected = i < 2 ? o.cam[i].status : o.sensor;
            const int got = h._status[i];
            if (got != expected)
                return ::testing::AssertionFailure()
                       << "status " << int(i) << ": " << got << " instead of " << expected;
            seen[i].insert(got);
            if (path[i].empty() || path[i].back().second != got) path[i].emplace_back(reading, got);
            const unsigned w = i < 2 ? o.cam[i].wt : o.sensorWt;
            if (h._nWarmingTime[i] != w)
                return ::testing::AssertionFailure() << "warming time " << int(i) << ": "
                                                     << h._nWarmingTime[i] << " instead of " << w;
            if constexpr (!current) {
                if (i < 2 && std::fabs(h._dTau[i] - o.cam[i].tau) >
                                 1e-6 * std::max(1.0, std::fabs(o.cam[i].tau)))
                    return ::testing::AssertionFailure()
                           << "time constant " << int(i) << ": " << h._dTau[i] << " instead of "
                           << o.cam[i].tau;
                fits += i < 2 && o.cam[i].tau != 0;
            }
            const double t = i < 2 ? o.cam[i].temp : o.sensorTemp;
            const double ht = i < 2 ? h.getTemperature(i) : h.getTemperature();
            if (std::fabs(ht - t) > 1e-9)
                return ::testing::AssertionFailure()
                       << "temperature " << int(i) << ": " << ht << " instead of " << t;
        }
        bool refused = false;
        const long expected = o.timeToIdle(nowMs, refused);
        if (refused) {
            // While the oracle refuses, the handler has to throw with this text; a returned number
            // counts as a disagreement.
            if (!testsupport::raises([&] { h.getTimeToIdle(); }, "Analysis onGoing "))
                return ::testing::AssertionFailure() << "time to idle given during the analysis";
        } else if (h.getTimeToIdle() != expected) {
            return ::testing::AssertionFailure()
                   << "time to idle " << h.getTimeToIdle() << " instead of " << expected;
        }
        estimates += expected > 0;
        return ::testing::AssertionSuccess();
    }

    // Replays readings every `period` s; stops at the first disagreement.
    ::testing::AssertionResult play(const std::vector<Reading>& readings, double period,
                                    const std::function<void(Replay&, std::size_t)>& each = {})
    {
        for (std::size_t i = 0; i < readings.size(); ++i, ++reading) {
            // The very first reading is at time 0; a later call of play continues one period after
            // the previous one.
            if (reading > 0) {
                clocks.advanceS(period);
                nowMs += static_cast<uint64_t>(period * 1000);
            }
            for (int c = 0; c < 2; ++c) {
                const double t = c ? readings[i].t1 : readings[i].t0;
                const int expected = o.read(c, t, nowMs);
                const int got = h.addTemperatureData(static_cast<unsigned char>(c), t);
                if (got != expected)
                    return ::testing::AssertionFailure() << "reading " << i << " cam " << c << ": "
                                                         << got << " instead of " << expected;
                const auto same = agree();
                if (!same)
                    return ::testing::AssertionFailure()
                           << "reading " << i << " cam " << c << ": " << same.message();
            }
            // Runs after both cameras have been compared, so it can change settings for the
            // readings to come.
            if (each) each(*this, i);
        }
        return ::testing::AssertionSuccess();
    }

    bool saw(int who, int status) const { return seen[who].count(status) > 0; }
    std::vector<int> statuses(int who) const
    {
        std::vector<int> out;
        for (const auto& p : path[who]) out.push_back(p.second);
        return out;
    }
    std::string trace() const
    {
        std::string out;
        for (int who = 0; who < 3; ++who) {
            out += who < 2 ? "camera " + std::to_string(who) + ":" : "sensor:";
            // Prints status@reading, such as 6@0 5@12 for a camera that leaves the analysis at
            // reading 12.
            for (const auto& p : path[who])
                out += " " + std::to_string(p.second) + "@" + std::to_string(p.first);
            out += "\n";
        }
        return out;
    }
};

// The configuration of a session: 0.1 degree readings, thresholds of 7.92 and
// 3.96 degrees per hour, references near the warm temperatures.
template <class H>
void usualSettings(Replay<H>& r, unsigned analysisDelay)
{
    r.resolution(0.1);
    r.validRange(0.0, 70.0);
    r.thresholds(7.92, 3.96);
    r.analysisDelay(analysisDelay);
    // With range 5 the working ranges are 31 to 41 and 31.5 to 41.5. Without a reference, ref is
    // oNaT and ordinary temperatures would count as above the working range.
    r.references(36.0, 36.5);
}

// After invalidReadings: the sensor and both cameras warm up, then go out of
// order at the invalid reading of both.
template <class H>
void expectOutOfOrderAtReading80(const Replay<H>& r)
{
    for (int who = 0; who < 3; ++who) {
        // The list is exact: camera 1's invalid readings 40 to 59 change no status, and neither do
        // the 59 readings after number 80.
        EXPECT_EQ(r.statuses(who), (std::vector<int>{oAnalysing, oWarming, oOutOfOrder}))
            << r.trace();
        EXPECT_EQ(r.path[who][2].first, 80u);
    }
}

}  // namespace trreplay
