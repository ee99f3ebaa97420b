/*
 * Runs the warm-up state machine of a two-camera sensor on the members of a handler, which owns
 * all the state; indexes 0 and 1 are the cameras and 2 is the sensor as a whole. A reading passes
 * timing filters, then keep has the handler store it, re-evaluate and log. evaluate moves one
 * camera between analysing, warming, idle, warming again and out of order, and combine derives the
 * sensor's temperature and status from both cameras. Settings are checked, logged and stored, and
 * most are then applied at once to the readings already held.
 */
#pragma once

// Internal to the temperature handlers: what TemperatureHandlerR and the
// earlier TemperatureHandler do alike, written once over the members both
// have under the same names. Where they differ, `current` tells which rules
// apply. Each operation takes the Site of its caller, so that errors and
// records carry the calling handler's own source.

#include <log4cplus/logger.h>
#include <log4cplus/loglevel.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <type_traits>

#include "detection/AnalyzerLogger.h"
#include "detection/TemperatureCommon.h"
#include "detection/TemperatureHandler.h"
#include "detection/TemperatureHandlerR.h"

namespace thcommon {

// Has no data of its own and only static functions, so H must give it access to its private
// members if it has such. Several steps go back through H's own methods, which lets each handler
// supply its own version of them.
template <class H>
struct Alike {
    // Code under "if constexpr (current)" is compiled only for the handler it suits, so it may
    // call methods the other lacks. A plain test of current still needs both branches to compile
    // for both handlers.
    static constexpr bool current = std::is_same<H, TemperatureHandlerR>::value;
    using S = TemperatureHandlerR::TempStatus;
    static constexpr int kInfo = log4cplus::INFO_LOG_LEVEL;
    static constexpr int kDebug = log4cplus::DEBUG_LOG_LEVEL;

    // Marked noreturn so that functions with a result can end a path on it.
    [[noreturn]] static void fail(const std::string& message, Site at)
    {
        throw ::Error(at.line, at.file, message, &g_analyzerLogger, 40000);
    }

    // ---- configuration ----------------------------------------------------

    static void reevaluate(H& h)
    {
        // Applies a changed setting to the tables as they stand, so a status can change without a
        // new reading.
        h.updateMeanTemperature(0);
        h.updateMeanTemperature(1);
    }

    static void reset(H& h, unsigned char camId, Site at)
    {
        checkCamId(camId, at.line, at.file);
        TEMPERATURE_LOG_AT(at, detailLogger(h), kInfo,
                           "resetTemperatureData;" << static_cast<int>(camId));
        h._camRawData[camId].clear();
        h._camSlideData[camId].clear();
        h._status[camId] = TemperatureHandlerR::Analysing;
        h._bAnalysed[camId] = false;
        // With the check active the time origin is forgotten and the next reading sets a new one.
        // In constant-warm mode or without the check it is kept, because the warm delay is counted
        // from it.
        if (!h._bConstantWarm && h._bCheckEnabled) h._nFirstTime = TemperatureHandlerR::NotATime;
    }

    static void slidingWindow(H& h, unsigned short n, Site at)
    {
        TEMPERATURE_LOG_AT(at, detailLogger(h), kInfo, "SlidingWindow;" << n);
        // The log above shows the requested value, the handler keeps the corrected one. A window
        // of at least 1 also keeps the table size below above 1 sample per check.
        if (n == 0) n = 1;
        h._nSlidingWindow = n;
        h._nTableSize = H::_nbTempForCheck * n + 1;
        // The table must also be long enough for the smoothing, so a small window does not shrink
        // it below that size.
        if (h._nTableSize < h._nSmoothSize) h._nTableSize = h._nSmoothSize;
        reevaluate(h);
    }

    static void analysisDelay(H& h, unsigned int seconds, Site at)
    {
        TEMPERATURE_LOG_AT(at, detailLogger(h), kInfo, "AnalysisDelay;" << seconds);
        h._nAnalysisDelay = seconds;
        reevaluate(h);
    }

    static void warmDelay(H& h, unsigned int seconds, Site at)
    {
        TEMPERATURE_LOG_AT(at, detailLogger(h), kInfo, "WarmDelay;" << seconds);
        h._nWarmDelay = seconds;
        // Only where the delay itself drives the warm-up are the three countdowns set back to the
        // full delay. The comparison relies on the order of the enumerators: statuses before
        // Warming have no countdown to set.
        if ((h._bConstantWarm || !h._bCheckEnabled) && h._status[2] >= TemperatureHandlerR::Warming)
            for (unsigned int& w : h._nWarmingTime) w = seconds;
        reevaluate(h);
    }

    static void workingRange(H& h, double range, Site at)
    {
        // Checked before anything is logged or stored, so a value refused by an exception leaves
        // the handler as it was. validRange and thresholds keep the same order.
        checkWorkingRange(range, at.line, at.file);
        TEMPERATURE_LOG_AT(at, detailLogger(h), kInfo, "WorkingTemperatureRange;" << range);
        h._dWorkingRange = range;
        reevaluate(h);
    }

    static void validRange(H& h, double tMin, double tMax, Site at)
    {
        checkValidRange(tMin, tMax, at.line, at.file);
        TEMPERATURE_LOG_AT(at, detailLogger(h), kInfo,
                           "ValidTemperatureRange;" << tMin << ";" << tMax);
        h._dTMin = tMin;
        h._dTMax = tMax;
        reevaluate(h);
    }

    static void thresholds(H& h, double high, double low, Site at)
    {
        checkGradientThresholds(high, low, at.line, at.file);
        TEMPERATURE_LOG_AT(at, detailLogger(h), kInfo, "GradientThresholds;" << low << ";" << high);
        // Thresholds come in per hour and are kept per second: 3.6 becomes 0.001. Note that the
        // parameters are high then low, while the record above prints low first.
        h._dHighGradientThreshold = high / 3600;
        h._dLowGradientThreshold = low / 3600;
        reevaluate(h);
    }

    // Stores an accepted reference (camId 2: the sensor's), then evaluates.
    static void reference(H& h, unsigned char camId, double t, Site at)
    {
        // A camera's reference leads to the evaluation of that camera, the sensor's reference only
        // to that of the sensor.
        h._dRefTemperature[camId] = t;
        if (camId == 2) {
            TEMPERATURE_LOG_AT(at, detailLogger(h), kInfo, "ReferenceTemperatureGlobal;" << t);
            h.updateMeanTemperature();
        } else {
            TEMPERATURE_LOG_AT(at, detailLogger(h), kInfo,
                               "ReferenceTemperature;" << static_cast<int>(camId) << ";" << t);
            h.updateMeanTemperature(camId);
        }
    }

    static void constantWarm(H& h, bool on, Site at)
    {
        TEMPERATURE_LOG_AT(at, detailLogger(h), kInfo, "ConstantWarm;" << on);
        // Stored before the status test, so switching the mode on during the analysis is
        // remembered and takes effect when evaluate next reads the flag.
        h._bConstantWarm = on;
        if (!on || h._status[2] < TemperatureHandlerR::Warming) return;
        // Without a reading there is no time origin yet, so the countdown starts now, at elapsed
        // time 0.
        if (h._nFirstTime == TemperatureHandlerR::NotATime) {
            h._startTime = now();
            h._nFirstTime = 0;
        }
        // The statuses of both cameras and of the sensor are overwritten together, so a camera
        // that was already idle warms up again.
        for (S& s : h._status) s = TemperatureHandlerR::Warming;
        for (int cam = 0; cam < 2; ++cam)
            h._nWarmingTime[cam] =
                constantWarmLeft(h._nWarmDelay, h._nFirstTime, h._camRawData[cam]);
        // Comes last because the sensor's time is derived from the camera times and statuses set
        // just above.
        sensorWarmingTime(h, at);
    }

    static void checkEnabled(H& h, bool on, Site at)
    {
        TEMPERATURE_LOG_AT(at, detailLogger(h), kInfo, "CheckEnabled;" << on);
        h._bCheckEnabled = on;
        // Without the check nothing can end a warm-up by stability, so the fixed delay takes over.
        // Turning the check on again does not switch constant-warm mode off here.
        if (!on && h._status[2] >= TemperatureHandlerR::Warming) constantWarm(h, true, at);
    }

    // ---- queries ----------------------------------------------------------

    static S status(const H& h, unsigned char camId, Site at)
    {
        checkCamId(camId, at.line, at.file);
        return h._status[camId];
    }

    static double temperature(const H& h, unsigned char camId, Site at)
    {
        checkCamId(camId, at.line, at.file);
        return h._dTemperature[camId];
    }

    // Gives the last raw sample, where temperature gives the value maintained with the sliding
    // mean. An empty table yields the NotATemperature marker instead of an error.
    static double currentTemperature(const H& h, unsigned char camId, Site at)
    {
        checkCamId(camId, at.line, at.file);
        return h._camRawData[camId].empty() ? TemperatureHandlerR::NotATemperature
                                            : lastValue(h._camRawData[camId]);
    }

    static double referenceTemperature(const H& h, unsigned char camId, Site at)
    {
        checkCamId(camId, at.line, at.file);
        return h._dRefTemperature[camId];
    }

    static double maxDiffToRef(const H& h)
    {
        // Signs are dropped, so a camera 0.5 below its reference outweighs one 0.3 above.
        const double d0 = std::fabs(h._dTemperature[0] - h._dRefTemperature[0]);
        const double d1 = std::fabs(h._dTemperature[1] - h._dRefTemperature[1]);
        return d1 > d0 ? d1 : d0;
    }

    static long timeFromFirst(const H& h)
    {
        // -1 tells that no time origin exists yet; otherwise the result is in milliseconds.
        if (h._startTime.is_not_a_date_time()) return -1;
        return static_cast<long>(elapsedMs(h._startTime, now()));
    }

    static long timeToIdle(H& h, Site at)
    {
        const S sensor = h._status[2];
        // No duration can be given in these two statuses, so the caller gets an exception, not a
        // number.
        if (sensor == TemperatureHandlerR::Analysing || sensor == TemperatureHandlerR::WarmingAgain)
            fail("Analysis onGoing ", at);
        // Refreshed from the clock, so the countdown advances between readings. The milliseconds
        // are divided by 1000 because the delay and the warming times are in seconds.
        if (h._bConstantWarm || !h._bCheckEnabled)
            countDown(h._nWarmDelay, since(elapsedMs(h._startTime, now()), h._nFirstTime) / 1000,
                      h._status, h._nWarmingTime);
        // Unknown is reported as -1. Statuses other than Warming that get here return 0, so 0
        // alone does not prove that the sensor is idle.
        if (h._status[2] == TemperatureHandlerR::Warming)
            return h._nWarmingTime[2] == TemperatureHandlerR::UnknownUI
                       ? -1
                       : static_cast<long>(h._nWarmingTime[2]);
        return 0;
    }

    // ---- readings ---------------------------------------------------------

    // The reading comes less than 0.8 x the expected interval after the last
    // raw sample: refused with a warning.
    static bool refusedEarly(const H& h, unsigned char camId, double temperature, uint32_t time,
                             Site at)
    {
        uint32_t dTime = 0;
        // dTime is filled by the test and serves the message. With an expected interval of 1000, a
        // reading 700 after the last one is refused and one 900 after it is not.
        if (!tooEarly(h._camRawData[camId], time, h._nTimeDelay, dTime)) return false;
        TEMPERATURE_LOG_AT(at, g_analyzerLogger, log4cplus::WARN_LOG_LEVEL,
                           "Temperature ignored for cam " << static_cast<int>(camId) << " "
                                                          << temperature << " because dTime "
                                                          << dTime << " < " << 0.8 * h._nTimeDelay);
        return true;
    }

    // One reading stamped now. An analysed camera keeps readings `spacing` s
    // apart; the earlier rules also refuse what comes before the expected
    // interval.
    static S publicReading(H& h, unsigned char camId, double temperature, double spacing, Site at)
    {
        checkCamId(camId, at.line, at.file);
        const boost::posix_time::ptime at_ = now();
        // Until a reading gets past the filters _nFirstTime stays unset, so each new attempt moves
        // the origin to its own time. The first one kept therefore has elapsed time 0.
        if (h._nFirstTime == TemperatureHandlerR::NotATime) h._startTime = at_;
        h._lastTime = at_;
        const uint32_t elapsed = elapsedMs(h._startTime, h._lastTime);
        if (tooSoon(h._bAnalysed[camId], h._camRawData[camId], elapsed, spacing)) {
            // A reading dropped for spacing leaves the tables and the status alone, but with the
            // check on it still appears in the summary log.
            if (h._bCheckEnabled) {
                log4cplus::Logger summary = summaryLogger();
                TEMPERATURE_LOG_AT(at, summary, kInfo,
                                   static_cast<int>(camId)
                                       << ";" << elapsed << ";" << temperature << ";");
            }
            return h._status[camId];
        }
        if (!current && refusedEarly(h, camId, temperature, elapsed, at)) return h._status[camId];
        // Set only after the timing filters and before acceptReading, so a reading refused by the
        // latter still fixes the time origin.
        if (h._nFirstTime == TemperatureHandlerR::NotATime) h._nFirstTime = elapsed;
        if (!acceptReading(camId, temperature, h._bInvalid, h._camRawData, h._status))
            return h._status[camId];
        return keep(h, camId, temperature, elapsed);
    }

    // One reading at a given elapsed time.
    static S givenReading(H& h, unsigned char camId, double temperature, uint32_t time,
                          double spacing, Site at)
    {
        checkCamId(camId, at.line, at.file);
        const boost::posix_time::ptime at_ = now();
        if (h._nFirstTime == TemperatureHandlerR::NotATime) h._startTime = at_;
        if (tooSoon(h._bAnalysed[camId], h._camRawData[camId], time, spacing))
            return h._status[camId];
        // Moved only once the spacing test has passed, whereas publicReading moves it for each
        // call.
        h._lastTime = at_;
        if (refusedEarly(h, camId, temperature, time, at)) return h._status[camId];
        // The caller's time need not start at 0. If the first is 5000, later ages are counted from
        // 5000.
        if (h._nFirstTime == TemperatureHandlerR::NotATime) h._nFirstTime = time;
        return keep(h, camId, temperature, time);
    }

    static S keep(H& h, unsigned char camId, double temperature, uint32_t time)
    {
        // The order matters: the evaluation works on the tables, so the sample goes in first, and
        // the log comes last. The status returned is the one after the evaluation.
        h.updateTables(camId, time, temperature);
        h.updateMeanTemperature(camId);
        h.logTemperature(camId);
        return h._status[camId];
    }

    // The two records of a reading, the raw sample and the sliding mean.
    static void takeRaw(H& h, unsigned char camId, uint32_t time, double temperature, Site at)
    {
        // Logged before the sample is stored, so the statuses shown are those the reading met, not
        // those it leads to.
        TEMPERATURE_LOG_AT(at, detailLogger(h), kDebug,
                           "RoughTemperature;" << static_cast<int>(camId) << ";" << temperature
                                               << ";" << time << ";"
                                               << static_cast<int>(h._status[camId]) << ";"
                                               << static_cast<int>(h._status[2]));
        TEMPERATURE_LOG_AT(
            at, g_analyzerLogger, kDebug,
            "Push Temp " << static_cast<int>(camId) << " time " << time << " temp " << temperature);
        // The raw sample is appended first so that the sliding mean computed next includes it.
        h._camRawData[camId].emplace_back(time, temperature);
        appendSlidingMean(h._camRawData[camId], h._nSlidingWindow, h._camSlideData[camId],
                          h._dTemperature[camId]);
    }

    // ---- decisions --------------------------------------------------------

    // The per-camera evaluation, ending with the sensor combination.
    static void evaluate(H& h, unsigned char camId, Site at)
    {
        checkCamId(camId, at.line, at.file);
        // A reference, not a copy: the handler's methods called below change the same element, and
        // the later tests must see the new value.
        S& status = h._status[camId];
        const bool checking = !h._bConstantWarm && h._bCheckEnabled;
        if (!current && h._bItWarm && !checking && status < TemperatureHandlerR::Analysing)
            status = TemperatureHandlerR::Warming;
        const Table<double>& raw = h._camRawData[camId];
        // Until the window is full the camera keeps its status, and the sensor is not combined
        // either. With a window of 5, the first four samples end here.
        if (raw.empty() || raw.size() < h._nSlidingWindow) return;

        if (status == TemperatureHandlerR::Analysing) {
            // Widened before the product so that a long delay cannot overflow 32 bits: 120 s
            // becomes 120000 ms. Without the check the delay is 0, and the first full window is
            // enough.
            const int64_t delay = checking ? static_cast<int64_t>(h._nAnalysisDelay) * 1000 : 0;
            const int64_t age = static_cast<int64_t>(raw.back().first) - h._nFirstTime;
            // Once analysed, a camera put back to Analysing does not wait for the delay again.
            bool end = h._bAnalysed[camId] || age >= delay;
            if constexpr (current)
                end = end || h.checkIsConsideredAsWarm(camId);
            else
                end = end && !(h._bItWarm && !h._bCheckEnabled);
            if (end) h.processEndAnalysis(camId);
        }

        // End of warm-up: by stability (the current rules only), or once the
        // warm delay has passed in constant-warm mode or without check.
        if (status == TemperatureHandlerR::Warming &&
            h._status[2] == TemperatureHandlerR::Warming) {
            if (checking) {
                // With current false, a checked camera does not leave Warming at this point.
                if (current && h.checkTemperatureStable(camId)) status = TemperatureHandlerR::Idle;
            } else if (since(raw.back().first, h._nFirstTime) >=
                       static_cast<uint64_t>(h._nWarmDelay) * 1000) {
                TEMPERATURE_LOG_AT(
                    at, g_analyzerLogger, kInfo,
                    "caméra " << static_cast<int>(camId) << "Idle for analysis end on Cst Warm");
                h._nWarmingTime[camId] = 0;
                status = TemperatureHandlerR::Idle;
            }
        }

        // Leaves the idle and warming-again cameras, including one that became idle a few lines
        // above, which is thus tested in the same pass. An out-of-order camera is not tested again
        // here.
        if (h._bCheckEnabled && status != TemperatureHandlerR::Warming &&
            status != TemperatureHandlerR::Analysing && status != TemperatureHandlerR::OutOfOrder)
            checkSettled(h, camId, at);

        if (status == TemperatureHandlerR::Warming) {
            TEMPERATURE_LOG_AT(at, g_analyzerLogger, kInfo, "T° checking failed while warming");
            // Done before the sensor is combined, because the sensor's warming time is taken from
            // the cameras' times.
            h.computeWarmingTime(camId);
        }
        h.updateMeanTemperature();
    }

    // A camera past its warm-up: out of order, classified when stable, or
    // warming again.
    static void checkSettled(H& h, unsigned char camId, Site at)
    {
        S& status = h._status[camId];
        cutFront(h._camRawData[camId], h._nSlidingWindow + 1);
        if (h.outOfOrder(camId)) {
            // The marker also voids the sensor's mean, which combine computes only from two real
            // temperatures.
            h._dTemperature[camId] = TemperatureHandlerR::NotATemperature;
            status = TemperatureHandlerR::OutOfOrder;
            constantWarm(h, true, at);
        } else if (h.checkTemperatureStable(camId)) {
            h._nWarmingTime[camId] = TemperatureHandlerR::UnknownUI;
            const S previous = status;
            // The latest sliding mean is classified; the stored temperature stands in while that
            // table is empty.
            const double m = h._camSlideData[camId].empty() ? h._dTemperature[camId]
                                                            : lastValue(h._camSlideData[camId]);
            status =
                classifyStable(m, h._dRefTemperature[camId], h._dTMin, h._dTMax, h._dWorkingRange);
            if (status == TemperatureHandlerR::Idle)
                TEMPERATURE_LOG_AT(at, g_analyzerLogger, kInfo,
                                   "camera " << static_cast<int>(camId)
                                             << "Idle for t° stable from "
                                             << static_cast<int>(previous));
            cutFront(h._camSlideData[camId], h._nTableSize);
            cutFront(h._camDtSmooth[camId], h._nTableSize);
            // -1 means that no warm-up is being tracked. Clearing it lets tracked start afresh at
            // the next instability.
            h._nPosDtMax[camId] = -1;
            h._dDtMax[camId] = 0.0;
            h._dDtRef[camId] = 0.0;
        } else {
            TEMPERATURE_LOG_AT(at, g_analyzerLogger, kInfo,
                               "T° checking failed --> warming T° change");
            // By now an unstable camera must have a track, so a position of -1 is an inconsistent
            // state and raises instead of continuing without a start point.
            if (h._nPosDtMax[camId] == -1) fail("_nPosDtMax[camId] != -1", at);
            h._nWarmingTime[camId] = TemperatureHandlerR::UnknownUI;
            status = TemperatureHandlerR::WarmingAgain;
        }
    }

    // The end of the analysis period. The current rules end it on a warm
    // start and class the camera by the stability test; the earlier ones wait
    // while a flat start still moves within the minute and keep the time the
    // warm-up starts from.
    static void endAnalysis(H& h, unsigned char camId, Site at)
    {
        // Set first, so each early return below leaves the time unknown instead of keeping an old
        // estimate.
        h._nWarmingTime[camId] = TemperatureHandlerR::UnknownUI;
        S& status = h._status[camId];
        // Without the check, or without a sliding mean to judge, the camera simply warms up.
        // _bAnalysed is left as it is on this path and on the warm start below.
        if (h._bConstantWarm || !h._bCheckEnabled || h._camSlideData[camId].empty()) {
            status = TemperatureHandlerR::Warming;
            return;
        }
        if constexpr (current) {
            if (h.checkIsConsideredAsWarm(camId)) {
                status = TemperatureHandlerR::Idle;
                return;
            }
        }
        // Searched at the first end of analysis only; a repeated call works on the gradient and
        // position already found.
        if (!h._bAnalysed[camId])
            largestGradient(h._camSlideData[camId], h._camDtSmooth[camId], h._dDtMax[camId],
                            h._nPosDtMax[camId]);
        // A single smoothed gradient is not enough to call a start flat.
        const bool flat = std::fabs(h.getDT(camId)) < h._dLowGradientThreshold &&
                          h._camDtSmooth[camId].size() > 1;
        if constexpr (current) {
            h._bAnalysed[camId] = true;
            // This status lasts only for a flat start; otherwise the last block replaces it.
            status = h.checkTemperatureStable(camId) ? TemperatureHandlerR::Idle
                                                     : TemperatureHandlerR::Warming;
        } else {
            double slope = 0.0;
            // When no second derivative can be had the temperature is taken as rising, which
            // favours waiting.
            const bool rising = !h.robustDt2(camId, slope) || slope > 0;
            const bool enough = h._camRawData[camId].size() > 2;
            const bool minuteFlat =
                std::fabs(h.getDTMinute(camId)) < 0.3 * h._dLowGradientThreshold;
            // A flat start that still moves within the minute: the temperature
            // should rise, so the analysis waits for it.
            if (!enough || (flat && !minuteFlat && rising)) {
                TEMPERATURE_LOG_AT(at, detailLogger(h), log4cplus::WARN_LOG_LEVEL,
                                   "analysis period increased 30s (temp should increase) "
                                       << static_cast<int>(camId));
                return;
            }
            // Recorded once, so a later retry does not move the start of the warm-up.
            if (!h._bAnalysed[camId]) h._nWarmStart[camId] = h._camSlideData[camId].back().first;
            h._bAnalysed[camId] = true;
            status = TemperatureHandlerR::Idle;
        }
        if (flat) {
            // A flat start has no warm-up to follow, so the track is removed and the status chosen
            // above stands.
            h._nPosDtMax[camId] = -1;
            h._dDtMax[camId] = 0.0;
        } else {
            // computeWarmingTime comes after the reference gradient is set, so that it can work
            // from this warm-up and not the previous one.
            h._dDtRef[camId] = h._dDtMax[camId];
            if (h.computeWarmingTime(camId) == TemperatureHandlerR::UnknownUI) {
                // _bAnalysed is already true, so the next evaluation comes straight back here
                // without waiting for the delay or searching for the largest gradient again.
                status = TemperatureHandlerR::Analysing;
                TEMPERATURE_LOG_AT(at, detailLogger(h), log4cplus::WARN_LOG_LEVEL,
                                   (current ? "analysis period kept (no time estimation) "
                                            : "analysis period increased 30s (no time estimation) ")
                                       << static_cast<int>(camId));
                return;
            }
            status = TemperatureHandlerR::Warming;
        }
        TEMPERATURE_LOG_AT(at, detailLogger(h), kDebug,
                           "processEndAnalysis;" << static_cast<int>(camId) << ";"
                                                 << h._dDtMax[camId] << ";" << h._bAnalysed[camId]
                                                 << ";" << static_cast<int>(status));
    }

    // The stability test's records: the gradient against the last two
    // sliding means (at least two), and whether it is inside the threshold.
    static void stabilityRecords(const H& h, unsigned char camId, double g, double threshold,
                                 Site at)
    {
        const Table<double>& slide = h._camSlideData[camId];
        const auto& last = slide[slide.size() - 1];
        const auto& previous = slide[slide.size() - 2];
        TEMPERATURE_LOG_AT(at, g_analyzerLogger, kInfo,
                           "T° checking - Gradient " << g << " tCurr " << last.second << " tPrev "
                                                     << previous.second);
        // The last field is 1 only strictly inside the threshold: a gradient equal to it is logged
        // as 0.
        TEMPERATURE_LOG_AT(at, detailLogger(h), kDebug,
                           "checkTemperatureStable;"
                               << static_cast<int>(camId) << ";" << last.second << ";"
                               << previous.second << ";" << last.first << ";" << previous.first
                               << ";" << g << ";" << (std::fabs(g) < threshold ? 1 : 0));
    }

    // An unstable camera without a warm-up track starts one at gradient g.
    static bool tracked(H& h, unsigned char camId, double g, bool stable)
    {
        // An existing track is left alone, so it keeps the position and gradient of its start. The
        // verdict is returned unchanged, which lets a caller return this call directly.
        if (!stable && h._nPosDtMax[camId] == -1) {
            h._nPosDtMax[camId] = static_cast<int>(h._camSlideData[camId].size() - 1);
            h._dDtMax[camId] = g;
            h._dDtRef[camId] = g;
        }
        return stable;
    }

    // Warming time in constant-warm mode or without check; false otherwise.
    static bool constantWarmTime(H& h, unsigned char camId, Site at)
    {
        if (!h._bConstantWarm && h._bCheckEnabled) return false;
        // Bound to the handler's element, so the assignment below already stores the result.
        unsigned int& w = h._nWarmingTime[camId];
        w = constantWarmLeft(h._nWarmDelay, h._nFirstTime, h._camRawData[camId]);
        TEMPERATURE_LOG_AT(
            at, detailLogger(h), kDebug,
            "CWTRes;" << static_cast<int>(camId) << ";" << w << ";left from Cst warm");
        return true;
    }

    static void warmingRecord(H& h, unsigned char camId, const char* outcome, Site at)
    {
        // The outcome text starts with its own semicolon because it follows the time directly as
        // the next field.
        TEMPERATURE_LOG_AT(
            at, detailLogger(h), kDebug,
            "CWTRes;" << static_cast<int>(camId) << ";" << h._nWarmingTime[camId] << outcome);
    }

    // The model's time x for the warming time, or the reason it stays.
    static void modelTime(H& h, unsigned char camId, double x, Site at)
    {
        long long rejected = 0;
        // On acceptance the call updates the warming time through its reference, so the record
        // must come after it. On refusal the old time stays and rejected carries the value for the
        // log.
        if (acceptModelTime(x, h._nWarmingTime[camId], rejected))
            warmingRecord(h, camId, ";computed", at);
        else
            TEMPERATURE_LOG_AT(at, detailLogger(h), kDebug,
                               "CWTRes;" << static_cast<int>(camId) << ";" << h._nWarmingTime[camId]
                                         << ";unchanged as greater than 2 hours ;" << rejected);
    }

    // No model applies: the warm-up may restart from g.
    static void withoutModel(H& h, unsigned char camId, double g, Site at)
    {
        // The call may rewrite the largest and reference gradients, the position and the warming
        // time; its result tells which of the two records fits.
        if (restartWarmUp(h._camSlideData[camId], g, h._dDtMax[camId], h._dDtRef[camId],
                          h._nPosDtMax[camId], h._nWarmingTime[camId]))
            warmingRecord(h, camId, ";reset as warming again", at);
        else
            warmingRecord(h, camId, ";unchanged as d2T > 0", at);
    }

    // The warming time past the largest gradient: from the model when the
    // gradient decays (`decaying`), the model's parameter kept in `kept` and
    // its time given by `time(parameter)`; otherwise without model.
    template <class Time>
    static void fromModel(H& h, unsigned char camId, bool decaying, double g, double& kept,
                          Time time, Site at)
    {
        if (!decaying) {
            withoutModel(h, camId, g, at);
            return;
        }
        double tau = 0.0;
        if (h.computeTau(camId, tau)) {
            // Kept before the time is computed. The functor is called only when computeTau
            // succeeded, so it need not deal with a missing parameter.
            kept = tau;
            modelTime(h, camId, time(tau), at);
        } else {
            // A failed fit clears the kept parameter so that an old one is not reused, but the
            // warming time itself stays.
            kept = 0.0;
            warmingRecord(h, camId, ";unchanged as computeTau failed", at);
        }
    }

    static unsigned int sensorWarmingTime(H& h, Site at)
    {
        // The namespace is spelled out because this member has the same name and would hide the
        // free function.
        h._nWarmingTime[2] = thcommon::sensorWarmingTime(h._nWarmingTime, h._status);
        TEMPERATURE_LOG_AT(at, detailLogger(h), kDebug, "CWTg;" << h._nWarmingTime[2]);
        return h._nWarmingTime[2];
    }

    // The sensor combination. The current rules test Warming before
    // WarmingAgain and set the step time on WarmingAgain and Idle.
    static void combine(H& h, Site at)
    {
        const double t0 = h._dTemperature[0], t1 = h._dTemperature[1];
        const double nat = TemperatureHandlerR::NotATemperature;
        // One missing camera makes the mean missing; otherwise 20 and 22 give 21.
        h._dTemperature[2] = t0 == nat || t1 == nat ? nat : (t1 + t0) * 0.5;

        if (h._bItWarm && !h._bCheckEnabled) {
            // A sensor declared warm without the check stays in analysis until both cameras have
            // at least three sliding means.
            h._status[2] = TemperatureHandlerR::Analysing;
            if (h._camSlideData[0].size() <= 2 || h._camSlideData[1].size() <= 2) return;
            TEMPERATURE_LOG_AT(at, g_analyzerLogger, kInfo,
                               "cameras Idle for t° stable as sensor already warm and gradient "
                               "can be computed");
            // Both cameras and the sensor turn idle together, and clearing the flag makes this a
            // one-time step; the normal combination follows.
            for (S& s : h._status) s = TemperatureHandlerR::Idle;
            h._bItWarm = false;
        }

        // Worked on as a copy, so when the combination is impossible the exception leaves the
        // stored sensor status unchanged.
        S sensor = h._status[2];
        if (!combineStatuses(h._status[0], h._status[1], !current, sensor))
            fail("Impossible mean status " + std::to_string(h._status[0]) + " " +
                     std::to_string(h._status[1]),
                 at);
        h._status[2] = sensor;
        if (sensor == TemperatureHandlerR::Warming)
            sensorWarmingTime(h, at);
        else if (sensor == TemperatureHandlerR::OutOfOrder)
            h._dTemperature[2] = nat;
        if constexpr (current) {
            if (sensor == TemperatureHandlerR::WarmingAgain)
                h._dStepTime = h._dResolution / h._dLowGradientThreshold;
            else if (sensor == TemperatureHandlerR::Idle)
                h._dStepTime = h._dResolution / h._dHighGradientThreshold;
        }
        TEMPERATURE_LOG_AT(at, detailLogger(h), kDebug,
                           "GlobalStatus;" << static_cast<int>(sensor));
    }
};

}  // namespace thcommon
