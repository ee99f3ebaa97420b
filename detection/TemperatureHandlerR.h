#pragma once

#include <boost/date_time/posix_time/ptime.hpp>
#include <cstdint>
#include <deque>
#include <utility>

namespace thcommon {
template <class H>
struct Alike;
}

// Warm-up state of the two cameras of the stereo head and of the sensor as a
// whole, followed from power-up through every camera temperature reading.
//
// Units: temperatures in degrees; elapsed times in milliseconds since
// _startTime (uint32_t, differences modulo 2^32); gradients in degrees per
// second (the thresholds are configured in degrees per hour); warming times in
// seconds. Index 2 of the three-element arrays is the sensor.
//
// Threads: none; callers that reach one handler from several threads
// serialise their calls.
class TemperatureHandlerR {
public:
    // Values below Warming: the warm-up analysis is over.
    enum TempStatus {
        Idle = 0,
        AboveValidRange = 1,
        AboveWorkingRange = 2,
        BelowWorkingRange = 3,
        BelowValidRange = 4,
        Warming = 5,
        Analysing = 6,
        WarmingAgain = 7,
        OutOfOrder = 8,
    };

    static constexpr double NotATemperature = -3600.0;
    static constexpr long NotATime = -8600;
    static constexpr int Unknown = -100;
    static constexpr unsigned int UnknownUI = 65535;  // unknown warming time

    TemperatureHandlerR();
    TemperatureHandlerR(const TemperatureHandlerR& other);
    TemperatureHandlerR& operator=(const TemperatureHandlerR& other);
    ~TemperatureHandlerR();

    // One reading of camera 0 or 1, stamped now; the camera's status.
    TempStatus addTemperatureData(unsigned char camId, double temperature);
    void resetTemperatureData(unsigned char camId);

    void setResolution(double resolution);
    void setTimeDelay(unsigned long ms);
    void setItWarm(double t0, double t1, unsigned int status);
    void setSlidingWindow(unsigned short n);
    void setAnalysisDelay(unsigned int seconds);
    void setWarmDelay(unsigned int seconds);
    void setWorkingTemperatureRange(double range);
    void setValidTemperatureRange(double tMin, double tMax);
    // Degrees per hour, both > 0.
    void setTempGradientThresholds(double high, double low);
    // Clamped into the valid range.
    void setReferenceTemperature(double t);
    void setReferenceTemperature(unsigned char camId, double t);
    void useConstantWarm(bool on);
    void temperatureCheckEnabled(bool on);

    TempStatus getTemperatureStatus() const;
    TempStatus getTemperatureStatus(unsigned char camId) const;
    // Sliding-mean temperatures: the sensor's, a camera's.
    double getTemperature() const;
    double getTemperature(unsigned char camId) const;
    // Last raw reading of a camera, NotATemperature when none.
    double getCurrentTemperature(unsigned char camId) const;
    double getCurrentTemperature() const;
    double getReferenceTemperature(unsigned char camId) const;
    double getMaxDiffToRef() const;
    bool isTemperatureCheckEnabled() const;
    // Milliseconds since the origin of the elapsed times, -1 without one.
    long getTimeFromFirstTemperature() const;
    // Seconds left before the sensor is idle, -1 when unknown; throws while
    // the sensor is Analysing or WarmingAgain.
    long getTimeToIdle();

protected:
    template <class V>
    using Table = std::deque<std::pair<uint32_t, V>>;  // (elapsed ms, value), oldest first

    virtual unsigned int computeWarmingTime(unsigned char camId);
    virtual bool checkTemperatureStable(unsigned char camId);
    virtual bool outOfOrder(unsigned char camId) const;

    // The reading at a given elapsed time.
    TempStatus addTemperatureData(unsigned char camId, double temperature, uint32_t time);
    void updateTables(unsigned char camId, uint32_t time, double temperature);
    double getDT(unsigned char camId) const;
    double getD2TInst(unsigned char camId) const;
    double getD2T(unsigned char camId) const;
    double getDTMinute(unsigned char camId) const;
    bool robustDt2(unsigned char camId, double& result);

    void updateMeanTemperature(unsigned char camId);
    void updateMeanTemperature();
    bool checkIsConsideredAsWarm(unsigned char camId) const;
    void processEndAnalysis(unsigned char camId);
    bool computeTau(unsigned char camId, double& tau);
    unsigned int computeWarmingTime();

    void logTemperature(unsigned char camId);

    double _dResolution = 1.0;
    double _dStepTime = 9.2;  // s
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
    double _dWarmTemperature[2] = {-200.0, -200.0};
    unsigned int _nWarmStatus = 8;
    unsigned int _nWarmingTime[3] = {1800, 1800, UnknownUI};
    double _dTemperature[3] = {NotATemperature, NotATemperature, NotATemperature};
    double _dModelB[2] = {0.0, 0.0};
    double _dModelA[2] = {0.0, 0.0};
    TempStatus _status[3] = {Analysing, Analysing, Analysing};
    bool _bAnalysed[2] = {false, false};
    double _dRefTemperature[3] = {NotATemperature, NotATemperature, NotATemperature};
    long _nFirstTime = NotATime;
    boost::posix_time::ptime _startTime;  // not-a-date-time until the first reading
    boost::posix_time::ptime _lastTime;
    unsigned short _nSmoothSize = 5;
    bool _bInvalid[2] = {false, false};
    double _dDtMax[2] = {0.0, 0.0};
    int _nPosDtMax[2] = {-1, -1};
    double _dDtRef[2] = {0.0, 0.0};

    Table<double> _camRawData[2];
    Table<int> _camSteps[2];  // resolution steps from the reading at that time to the next
    Table<double> _camSlideData[2];
    Table<double> _camDtMin[2];
    Table<double> _camDtMax[2];
    Table<double> _camDt[2];
    Table<double> _camDtSmooth[2];
    Table<double> _camD2tMin[2];
    Table<double> _camD2tMax[2];

private:
    template <class H>
    friend struct thcommon::Alike;  // what both temperature handlers do alike

    static constexpr int _nbCam = 2;
    static constexpr unsigned int _nbTempForCheck = 15;

    // t clamped into [_dTMin, _dTMax], with an error log; camId 2: the sensor's.
    double clampReference(double t, unsigned char camId) const;
};
