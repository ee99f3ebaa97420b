#pragma once

#include <boost/date_time/posix_time/ptime.hpp>
#include <cstdint>
#include <deque>
#include <utility>

#include "detection/TemperatureHandlerR.h"

// The earlier form of the stereo head's temperature handler, kept for hosts
// that link it; the server uses TemperatureHandlerR. Same statuses and
// constants; readings are not quantised, the gradient is the finite
// difference of the sliding means, and the warming time comes from an
// exponential decay of the gradient, fitted as a line through ln |gradient|.
//
// Units as in TemperatureHandlerR: degrees, elapsed milliseconds (uint32_t,
// differences modulo 2^32), degrees per second (thresholds configured per
// hour), seconds of warming time.
//
// Threads: none; callers serialise their calls.
class TemperatureHandler {
public:
    using TempStatus = TemperatureHandlerR::TempStatus;
    static constexpr TempStatus Idle = TemperatureHandlerR::Idle;
    static constexpr TempStatus AboveValidRange = TemperatureHandlerR::AboveValidRange;
    static constexpr TempStatus AboveWorkingRange = TemperatureHandlerR::AboveWorkingRange;
    static constexpr TempStatus BelowWorkingRange = TemperatureHandlerR::BelowWorkingRange;
    static constexpr TempStatus BelowValidRange = TemperatureHandlerR::BelowValidRange;
    static constexpr TempStatus Warming = TemperatureHandlerR::Warming;
    static constexpr TempStatus Analysing = TemperatureHandlerR::Analysing;
    static constexpr TempStatus WarmingAgain = TemperatureHandlerR::WarmingAgain;
    static constexpr TempStatus OutOfOrder = TemperatureHandlerR::OutOfOrder;

    static constexpr double NotATemperature = TemperatureHandlerR::NotATemperature;
    static constexpr long NotATime = TemperatureHandlerR::NotATime;
    static constexpr int Unknown = TemperatureHandlerR::Unknown;
    static constexpr unsigned int UnknownUI = TemperatureHandlerR::UnknownUI;

    TemperatureHandler();
    TemperatureHandler(const TemperatureHandler& other);
    TemperatureHandler& operator=(const TemperatureHandler& other);
    ~TemperatureHandler();

    TempStatus addTemperatureData(unsigned char camId, double temperature);
    void resetTemperatureData(unsigned char camId);

    void setTimeDelay(unsigned long ms);
    void setItWarm();
    void setSlidingWindow(unsigned short n);
    void setAnalysisDelay(unsigned int seconds);
    void setWarmDelay(unsigned int seconds);
    void setWorkingTemperatureRange(double range);
    void setValidTemperatureRange(double tMin, double tMax);
    // Degrees per hour, both > 0.
    void setTempGradientThresholds(double high, double low);
    // Refused outside the valid range.
    void setReferenceTemperature(double t);
    void setReferenceTemperature(unsigned char camId, double t);
    void useConstantWarm(bool on);
    void temperatureCheckEnabled(bool on);

    TempStatus getTemperatureStatus() const;
    TempStatus getTemperatureStatus(unsigned char camId) const;
    double getTemperature() const;
    double getTemperature(unsigned char camId) const;
    double getCurrentTemperature(unsigned char camId) const;
    double getCurrentTemperature() const;
    double getReferenceTemperature(unsigned char camId) const;
    double getMaxDiffToRef() const;
    bool isTemperatureCheckEnabled() const;
    long getTimeFromFirstTemperature() const;
    long getTimeToIdle();

protected:
    template <class V>
    using Table = std::deque<std::pair<uint32_t, V>>;  // (elapsed ms, value), oldest first

    virtual unsigned int computeWarmingTime(unsigned char camId);
    virtual bool checkTemperatureStable(unsigned char camId);
    virtual bool outOfOrder(unsigned char camId) const;

    TempStatus addTemperatureData(unsigned char camId, double temperature, uint32_t time);
    void updateTables(unsigned char camId, uint32_t time, double temperature);
    double getDT(unsigned char camId) const;
    double getD2TInst(unsigned char camId) const;
    double getD2T(unsigned char camId) const;
    // Change per second of the raw readings over the last 55 s or so.
    double getDTMinute(unsigned char camId) const;
    bool robustDt2(unsigned char camId, double& result);

    void updateMeanTemperature(unsigned char camId);
    void updateMeanTemperature();
    void processEndAnalysis(unsigned char camId);
    bool computeTau(unsigned char camId, double& tau);
    unsigned int computeWarmingTime();

    void logTemperature(unsigned char camId);

    double _dWorkingRange = 5.0;
    double _dTMin = 0.0;
    double _dTMax = 70.0;
    unsigned int _nAnalysisDelay = 0;  // s
    unsigned int _nSlidingWindow = 1;
    unsigned int _nTableSize = 16;
    unsigned int _nWarmDelay = 1800;  // s
    bool _bConstantWarm = false;
    double _dHighGradientThreshold = 0.0022;  // degrees per second
    double _dLowGradientThreshold = 0.0011;
    bool _bItWarm = false;
    bool _bCheckEnabled = true;
    unsigned long _nTimeDelay = 0;  // ms
    unsigned int _nWarmingTime[3] = {1800, 1800, UnknownUI};
    double _dTemperature[3] = {NotATemperature, NotATemperature, NotATemperature};
    double _dTau[2] = {0.0, 0.0};      // s
    uint32_t _nWarmStart[2] = {0, 0};  // time of the last sliding mean at the first end of analysis
    TempStatus _status[3] = {Analysing, Analysing, Analysing};
    bool _bAnalysed[2] = {false, false};
    double _dRefTemperature[3] = {NotATemperature, NotATemperature, NotATemperature};
    long _nFirstTime = NotATime;
    boost::posix_time::ptime _startTime;
    boost::posix_time::ptime _lastTime;
    unsigned short _nSmoothSize = 5;
    bool _bInvalid[2] = {false, false};
    double _dDtMax[2] = {0.0, 0.0};
    int _nPosDtMax[2] = {-1, -1};
    double _dDtRef[2] = {0.0, 0.0};

    Table<double> _camRawData[2];
    Table<double> _camSlideData[2];
    Table<double> _camDt[2];  // finite differences of the sliding means
    Table<double> _camDtSmooth[2];

private:
    template <class H>
    friend struct thcommon::Alike;  // what both temperature handlers do alike

    static constexpr int _nbCam = 2;
    static constexpr unsigned int _nbTempForCheck = 15;

    // t inside [_dTMin, _dTMax], else "reference Temperature out of limits ".
    void checkReference(double t) const;
};
