/*
 * Opens the protected members of two temperature handlers to tests and gives those tests a time
 * source they drive by hand. A using-declaration in a struct republishes an inherited name as
 * public, so a test can call one computing step or preset one field without going through the
 * public intake. The two handler structs add no state or behaviour of their own, and each lists
 * the members its own base has, so the lists differ. A test of the intake creates Clocks first,
 * advances it between readings, then compares the tables through valuesOf and timesOf.
 */
#pragma once

// A way into the protected part of the temperature handler, a manual clock
// for the public intake, and table readers.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "detection/TemperatureHandler.h"
#include "detection/TemperatureHandlerR.h"
#include "platform/timekeep/Clock.h"
#include "platform/timekeep/WallClock.h"

namespace trtest {

// The handler with its protected operations and state in reach.
struct Handler : TemperatureHandlerR {
    using TemperatureHandlerR::addTemperatureData;
    using TemperatureHandlerR::checkIsConsideredAsWarm;
    using TemperatureHandlerR::checkTemperatureStable;
    using TemperatureHandlerR::computeTau;
    using TemperatureHandlerR::computeWarmingTime;
    using TemperatureHandlerR::getD2T;
    using TemperatureHandlerR::getD2TInst;
    using TemperatureHandlerR::getDT;
    using TemperatureHandlerR::getDTMinute;
    using TemperatureHandlerR::logTemperature;
    using TemperatureHandlerR::processEndAnalysis;
    using TemperatureHandlerR::robustDt2;
    using TemperatureHandlerR::updateMeanTemperature;
    using TemperatureHandlerR::updateTables;

    using TemperatureHandlerR::_bAnalysed;
    using TemperatureHandlerR::_camD2tMax;
    using TemperatureHandlerR::_camD2tMin;
    using TemperatureHandlerR::_camDt;
    using TemperatureHandlerR::_camDtMax;
    using TemperatureHandlerR::_camDtMin;
    using TemperatureHandlerR::_camDtSmooth;
    using TemperatureHandlerR::_camRawData;
    using TemperatureHandlerR::_camSlideData;
    using TemperatureHandlerR::_camSteps;
    using TemperatureHandlerR::_dDtMax;
    using TemperatureHandlerR::_dDtRef;
    using TemperatureHandlerR::_dHighGradientThreshold;
    using TemperatureHandlerR::_dLowGradientThreshold;
    using TemperatureHandlerR::_dModelA;
    using TemperatureHandlerR::_dModelB;
    using TemperatureHandlerR::_dStepTime;
    using TemperatureHandlerR::_nFirstTime;
    using TemperatureHandlerR::_nPosDtMax;
    using TemperatureHandlerR::_nSlidingWindow;
    using TemperatureHandlerR::_nTableSize;
    using TemperatureHandlerR::_nWarmingTime;
    using TemperatureHandlerR::_status;
};

// The earlier handler, opened the same way.
struct EarlierHandler : TemperatureHandler {
    using TemperatureHandler::addTemperatureData;
    using TemperatureHandler::checkTemperatureStable;
    using TemperatureHandler::computeTau;
    using TemperatureHandler::computeWarmingTime;
    using TemperatureHandler::getD2T;
    using TemperatureHandler::getD2TInst;
    using TemperatureHandler::getDT;
    using TemperatureHandler::getDTMinute;
    using TemperatureHandler::logTemperature;
    using TemperatureHandler::processEndAnalysis;
    using TemperatureHandler::robustDt2;
    using TemperatureHandler::updateMeanTemperature;

    using TemperatureHandler::_bAnalysed;
    using TemperatureHandler::_camDt;
    using TemperatureHandler::_camDtSmooth;
    using TemperatureHandler::_camRawData;
    using TemperatureHandler::_camSlideData;
    using TemperatureHandler::_dDtMax;
    using TemperatureHandler::_dDtRef;
    using TemperatureHandler::_dTau;
    using TemperatureHandler::_nFirstTime;
    using TemperatureHandler::_nPosDtMax;
    using TemperatureHandler::_nWarmingTime;
    using TemperatureHandler::_nWarmStart;
    using TemperatureHandler::_status;
};

// Copies the second member of each entry, in the table's own iteration order, so a whole table can
// be compared with a plain vector. An empty table gives an empty vector.
template <class Table>
std::vector<double> valuesOf(const Table& t)
{
    std::vector<double> out;
    for (const auto& e : t) out.push_back(e.second);
    return out;
}

// The counterpart for the first member of each entry. Element i here and element i of valuesOf
// come from the same entry as long as the table is not changed between the two calls.
template <class Table>
std::vector<uint32_t> timesOf(const Table& t)
{
    std::vector<uint32_t> out;
    for (const auto& e : t) out.push_back(e.first);
    return out;
}

// The process clock manual and the wall time fixed, so that the public intake
// stamps readings with the clock a test advances.
struct Clocks {
    // The manual clock starts at 0 ms, so a stamp equals the sum of the advances made so far.
    timekeep::ManualClock clock{0.0};
    // A constant wall time keeps results that depend on the date the same from run to run.
    timekeep::FixedWallTime wall{std::chrono::system_clock::from_time_t(1735732800)};
    void advanceMs(double ms) { clock.advance(ms); }
    // The clock counts in milliseconds, hence the factor: advanceS(2.5) moves it by 2500, the same
    // as advanceMs(2500).
    void advanceS(double s) { clock.advance(s * 1000.0); }
};

}  // namespace trtest
