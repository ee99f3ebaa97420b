#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "clients/tolvanetrovix/DriverLink.h"
#include "clients/tolvanetrovix/InterArm.h"
#include "platform/com/ObjBase.h"
#include "platform/win/Sync.h"

// The probe driver behind the plug-in's probe interfaces: one for the
// process. It connects the device through InterArm, keeps the host's callback
// objects in the global interface table and runs two worker threads: the
// probing loop (thread one) records measured points by probing mode, the
// delivery loop (thread two) hands them to the host in batches and streams
// the probe's position. Short-lived workers tell the host that a probing
// ended.
//
// The host's calls run on its thread, the bridge's notifications on the
// client core's thread. Every thread that calls a host object is in a
// single-threaded apartment with the plug-in's message filter and fetches the
// object from the table itself. Waits and sleeps run on the process clock.
//
// A worker that does not end within its limit (2000 ms for thread one, 1000
// ms for thread two) is logged and detached, never terminated: it keeps its
// own control block and ends at its next look at its control state. The
// driver's destructor (at exit or unload) stops both loops and waits for
// every worker, detached ones included, before the driver goes.
class CTolvaneTrovix : public tvp::DriverLink {
public:
    enum Control : int { E_CONTROL_OFF = 0, E_CONTROL_ON = 1, E_CONTROL_SUSPENDED = 2 };
    static constexpr int E_NO_NEW_MODE = -2;

    // Position x, y, z and direction x, y, z, in host units.
    struct Point {
        double v[6];
    };

    static CTolvaneTrovix& Instance();
    ~CTolvaneTrovix() override;

    // `feedback` (may be null) is registered as HostProbeFeedback.
    virtual bool Connect(IUnknown* feedback);
    virtual bool Disconnect();
    // `pointSink` (may be null) is registered as HostPointSink.
    bool ProbingStart(IUnknown* pointSink, bool flag);
    bool ProbingEnd();

    void ModeSet(int mode) override;
    int UnitsSet(double factor) override;
    void SetDiameter(double diameter) override;
    void NotifyDeviceStatus(int status) override;
    void NotifyConnectionLost() override;
    std::uint32_t PluginSiteCookie() const override { return m_pluginSiteCookie; }
    bool ExecuteCommandOnApp(const char16_t* command);

    bool StartThreads();
    void StopThreads();
    int ThreadOneLaunch();
    int ThreadOneResume();
    int ThreadOneKill();
    int ThreadTwoLaunch();
    int ThreadTwoResume();
    int ThreadTwoKill();
    bool ThreadEndProbingLaunch();

    // The probing loop's parts.
    static int CallbackProbePosition(SCallBackRecordData& record);
    bool AddProbedPoint(const Point& point, bool force);
    void SetLastPoint(const Point& point);
    Point GetLastPoint();
    void SetPendingPosition(const Point& point);
    bool TakePendingPosition(Point& point);
    bool FlushProbedPoints(ULONG& count);
    DWORD SendProbedPoints();
    DWORD SendProbePositionAndDirection();

    // Set by the plug-in's load (and by tests).
    void SetPluginSiteCookie(std::uint32_t cookie) { m_pluginSiteCookie = cookie; }
    void SetCommandCenterCookie(std::uint32_t cookie) { m_commandCenterCookie = cookie; }
    // Set by the host's probe options: host units, milliseconds.
    void SetDistanceThreshold(double distance) { m_distanceThreshold = distance; }
    void SetPointInterval(std::uint32_t ms) { m_pointInterval = ms; }
    double DistanceThreshold() const { return m_distanceThreshold; }
    std::uint32_t PointInterval() const { return m_pointInterval; }
    std::uint32_t CommandCenterCookie() const { return m_commandCenterCookie; }
    std::uint32_t ProbeFeedbackCookie() const { return m_probeFeedbackCookie; }
    std::uint32_t PointSinkCookie() const { return m_pointSinkCookie; }
    int CurrentMode() const { return m_currentMode; }
    int ControlOne() const;
    int ControlTwo() const;
    // Worker threads of the driver still running (detached ones included).
    int RunningWorkers() const { return m_runningWorkers; }
    // The recorded points not yet delivered, in recording order.
    std::vector<Point> RecordedPoints();

    // The largest float, every coordinate: no point yet.
    static Point Unset();

private:
    struct ThreadControl;
    using ControlRef = std::shared_ptr<ThreadControl>;

    CTolvaneTrovix();

    int launch(ControlRef& slot, int which);
    int resume(const ControlRef& c, int which);
    void ThreadProcOne(const ControlRef& c);
    void ThreadProcTwo(const ControlRef& c);
    void ThreadProcEndProbing();
    // A worker's last touch of the driver, as its thread ends.
    void WorkerEnded();
    // Whether every worker ended within `ms` of the process clock.
    bool WaitForWorkers(double ms);
    // One pass of the probing loop of the thread whose control state is `state`.
    void ProbingCycle(const std::atomic<int>& state);
    int Decide(SCallBackRecordData& record);
    void SetUpRecord();
    // Forgets the probing loop's last position and the one waiting for the
    // host, while no loop runs (a new connection's threads start).
    void DropPendingState();
    static Point PointOf(const SCallBackRecordData& record);

    std::atomic<std::uint8_t> m_aborting{0};
    SCallBackRecordData m_record;  // thread one's alone while it runs
    std::atomic<int> m_modeChanged{E_NO_NEW_MODE};
    std::atomic<int> m_currentMode{-1};
    // The flags of the last wait (thread one's).
    std::uint16_t m_lastHasProbeData = 0, m_lastEndButton = 0, m_lastValidate = 0, m_lastCancel = 0;
    ControlRef m_one, m_two;  // the host's thread's
    std::atomic<std::uint32_t> m_commandCenterCookie{0};
    std::atomic<std::uint32_t> m_probeFeedbackCookie{0};
    std::atomic<std::uint32_t> m_pluginSiteCookie{0};
    std::atomic<std::uint32_t> m_pointSinkCookie{0};
    std::atomic<std::uint32_t> m_pointInterval{100};
    std::atomic<double> m_distanceThreshold{1.0};
    std::atomic<std::uint32_t> m_nextPointTime{0};
    std::atomic<std::uint8_t> m_armed{0};
    std::uint8_t m_activeList = 1;  // guarded by m_listLock
    win::CriticalSection m_deliveryLock, m_listLock, m_positionLock;
    std::vector<Point> m_listA, m_listB;  // guarded by m_listLock
    Point m_lastPoint;                    // guarded by m_positionLock
    Point m_pendingPosition;              // guarded by m_positionLock
    std::uint8_t m_pendingIsNew = 0;      // guarded by m_positionLock
    std::atomic<int> m_runningWorkers{0};
    std::mutex m_workersLock;                 // held while a worker ends
    std::condition_variable m_workersEnded;   // notified as a worker ends
};
