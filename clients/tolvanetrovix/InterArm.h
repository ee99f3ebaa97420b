#pragma once

#include <boost/serialization/singleton.hpp>

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

#include "platform/win/WinTypes.h"

class CTolvaneTrovix;  // the probe driver

// The measurement handed between the bridge and the driver's probing loop.
// Positions and directions in host units, the direction negated.
struct SCallBackRecordData {
    // The driver's decision function, called once per cycle of WaitForRecord
    // in which no measured point was taken; answers a verdict below.
    int (*pCallbackProbePosition)(SCallBackRecordData& record) = nullptr;
    CTolvaneTrovix* pProbe = nullptr;
    std::uint32_t bHasProbeData = 0;
    std::uint32_t endButton = 0;  // E_BUTTON_END
    std::uint32_t validate = 0;
    std::uint32_t cancel = 0;
    double position[3] = {0, 0, 0};
    double direction[3] = {0, 0, 0};
};

enum WaitVerdict : int { E_WFR_CONTINUE = 0, E_WFR_SHOULDSTOP = 1, E_TPO_SHOULDSTOP = 2 };
enum DeviceStatus : int {
    E_DEVICE_STATUS_READY = 0,
    E_DEVICE_STATUS_NOT_READY = 2,
    E_DEVICE_STATUS_INACCURATE = 3
};

// The plug-in's bridge to its own copy of the client core: registers its
// callbacks in the asynchronous C API, opens and closes the connection,
// keeps the device's state as the callbacks report it and queues the
// measured records for the driver's probing loop.
//
// The callbacks run on the client core's thread, which is in a
// single-threaded apartment while connected; WaitForRecord on the driver's
// first worker. The record queue and the button are guarded by the named
// mutex "TolvaneInterArm" (waits of 5000 ms on the process clock); the other
// fields are single values read without a lock.
class InterArm : public boost::serialization::singleton<InterArm> {
public:
    void ConnectToDevice();
    bool DisconnectFromDevice();
    void StopDeviceHandling();
    // True for a measured point, or when the decision function stops the wait
    // with E_WFR_SHOULDSTOP; false for E_TPO_SHOULDSTOP.
    bool WaitForRecord(SCallBackRecordData& record);
    // The active tip's diameter in mm, unscaled.
    double GetProbeDiameter();
    int GetDeviceStatus();
    bool DeviceHasError();
    bool IsDeviceConnected();

    // The callbacks' members.
    void connected(bool ok);
    void measure(const double* position, const double* direction, std::uint32_t mode);
    void stylus(const char* name, double diameter);
    void validatePressed();
    void cancelPressed();
    void status(bool probeAndTipReady, bool sensorReady, bool detected, bool detectionError,
                bool detectionWarning);

    // The state as the callbacks left it.
    std::uint32_t deviceError() const { return _deviceError; }
    std::uint32_t connectionState() const { return _connectionState; }
    std::uint32_t tipState() const { return _tipState; }
    std::uint32_t detectionQuality() const { return _detectionQuality; }
    std::string tipName() const;
    std::size_t queuedRecords();
    // The button pressed and not yet taken by a wait: 0 none, 1 validate, 2 cancel.
    std::uint16_t pendingButton();

protected:
    InterArm();
    ~InterArm();

private:
    struct Record {
        double position[3];
        double direction[3];
        std::uint32_t mode;
    };

    // Runs `section` holding the mutex; false when it could not be taken
    // (the section did not run).
    template <class F>
    bool guarded(F section);
    // Until the section ran: a callback's event is never dropped.
    template <class F>
    void guardedAlways(F section);

    win::HANDLE _mutex = nullptr;
    std::atomic<std::uint32_t> _lockDepth{0};
    std::atomic<std::uint32_t> _deviceError{0};
    std::atomic<std::uint32_t> _connectionState{0};
    std::atomic<std::uint32_t> _sensorReady{0};
    std::atomic<std::uint32_t> _probeReady{0};
    std::atomic<std::uint32_t> _tipState{0};
    std::atomic<std::uint32_t> _detectionQuality{0};
    mutable std::mutex _nameLock;
    std::string _tipName;  // guarded by _nameLock
    std::atomic<double> _tipDiameter{0.0};
    std::uint16_t _button = 0;  // guarded by _mutex
    std::deque<Record> _records;  // guarded by _mutex
};

// The functions registered in the C API; each calls the singleton.
namespace tvp {
void myConnectionCB(bool connected);
void myMeasureCB(double* position, double* direction, int probeMode);
void myPoseCB(const char* rigidBody, double time, double* pose, int targetCount,
              std::uint32_t* targetStates, int probeMode);
void myStylusCB(const char* tipName, double tipDiameter);
void myValidateCB();
void myCancelCB();
void myStatusCB(bool probeAndTipReady, bool sensorReady, bool probeDetected, bool detectionError,
                bool detectionWarning);
}  // namespace tvp
