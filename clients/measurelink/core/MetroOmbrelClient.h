#pragma once

#include <boost/shared_ptr.hpp>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "comm/doortalk/ProbeTipProperties.h"
#include "platform/win/WinTypes.h"

namespace ows {
class OwadClient;
}
namespace oisa {
class UforOADoorCoder;
class UforStatusDoorCoder;
class UforDetectorDoorCoder;
class UforTipDBDoorCoder;
class UforProbeDoorCoder;
}  // namespace oisa
class IMetSettings;

// The one object through which a host reaches the tracker server: settings,
// log set-up, the TCP client with its coders on a thread of its own, the
// connection state and the host's callbacks, delivered on that thread; the
// measuring state that a polling host reads; the host's requests.
//
// Poses are 4 x 4 matrices, 16 doubles row by row; times in milliseconds.
// Every field is guarded by _critSection; requests run on host threads,
// events on the client thread, and nothing is sent while the section is held.
class MetroOmbrelClient {
public:
    using CbkMeasure = void (*)(double*, double*, int);
    using CbkPose = void (*)(const char*, double, double*, int, std::uint32_t*, int);
    using CbkConnection = void (*)(bool);
    using CbkStylusInfo = void (*)(const char*, double);
    using CbkButton = void (*)();
    using CbkStyliiDB = void (*)(int, const char**, double*);
    using CbkStatus = void (*)(bool, bool, bool, bool, bool);
    using CbkDetectSet = void (*)(const char*, bool, int);
    using CbkFrameRate = void (*)(double);
    using CbkWCS = void (*)(const char*, bool, bool, const char*, bool);

    enum InterfaceMode { NoMode = 0, Synchronous = 1, Asynchronous = 2 };
    enum ConnectStatus {
        Idle = 0,
        Connecting = 1,
        Stopping = 2,
        Disconnected = 3,
        RefusedCode1 = 4,
        RefusedCode3 = 6,
        RefusedOther = 7,
        Identified = 8,
    };
    // The channels of the host callbacks, as notify posts them; the flag of
    // a button channel tells a long press.
    enum Channel : int {
        ConnectionChannel = 0,
        StylusChannel = 1,
        ValidateChannel = 2,
        CancelChannel = 3,
        StyliiDBChannel = 4,
        MeasureChannel = 5,
        PoseChannel = 6,
        StatusChannel = 7,
        DetectSetChannel = 8,
        FrameRateChannel = 9,
        WCSChannel = 10,
    };
    // Message that ends the client thread's loop.
    static constexpr win::UINT END_MESSAGE = 0x8000 + 8;
    // Longest wait for the client thread to end; for the answers that
    // complete an identification (17, then the first tip list).
    static constexpr win::DWORD THREAD_END_MS = 5000;
    static constexpr win::UINT IDENTIFY_TIMEOUT_MS = 4000;

    // A kept pose: ok false for a placeholder (time negated, matrix zero) or
    // a pose the server flagged as not measured.
    struct TrigPose {
        bool ok = false;
        double time = 0.0;
        double matrix[16] = {};
    };
    // Button flags of the polling reads (inspection).
    struct ButtonFlags {
        bool validateP, validateL, cancelP, cancelL;
    };

    // The instance the event handlers report to: the one set by setInstance,
    // else the process-wide one, created on first call.
    static MetroOmbrelClient* getInstance();
    // Makes `instance` the one getInstance answers (null: the process-wide
    // one again). A core that is destroyed while set unsets itself.
    static void setInstance(MetroOmbrelClient* instance);
    // The module under which the client thread registers its window class
    // (a client library sets its own, possibly empty); unset: the program.
    static void setModuleInstance(win::HINSTANCE module);
    static win::HINSTANCE moduleInstance();
    // Tip names match when equal but for the case of ASCII letters.
    static bool sameTipName(const std::string& a, const std::string& b);

    // The client thread starts at the first connect (startThread), never
    // here: a library makes its core while the loader's lock is held.
    MetroOmbrelClient();
    // Stops the thread (stopThread); one that does not end is left behind.
    ~MetroOmbrelClient();
    MetroOmbrelClient(const MetroOmbrelClient&) = delete;
    MetroOmbrelClient& operator=(const MetroOmbrelClient&) = delete;

    bool setInterfaceMode(int mode);
    int getInterfaceMode() const;

    void setCbkMeasure(CbkMeasure f);
    void setCbkPose(CbkPose f);
    void setCbkConnection(CbkConnection f);
    void setCbkStylusInfo(CbkStylusInfo f);
    void setCbkValidate(CbkButton f);
    void setCbkCancel(CbkButton f);
    void setCbkLValidate(CbkButton f);
    void setCbkLCancel(CbkButton f);
    void setCbkStyliiDB(CbkStyliiDB f);
    void setCbkStatus(CbkStatus f);
    void setCbkDetectSet(CbkDetectSet f);
    void setCbkFrameRate(CbkFrameRate f);
    void setCbkWCS(CbkWCS f);

    void setMetrologyId(const char* id);
    void setLogLevel(const char* sLevel, const char* sModules);
    std::string getLogLevelText() const;

    void connect(bool on);
    int getConnectStatus();
    // Starts the client thread unless it runs, after the end of one that was
    // ending; false when no thread could be made.
    bool startThread();
    // Ends the client thread, waiting at most `limitMs`; true once no thread
    // is left. A thread that does not end is left to end on its own: it then
    // touches nothing of the core any more (a client library keeps the core,
    // whose code the thread may still be running).
    bool stopThread(win::DWORD limitMs = THREAD_END_MS);

    // Synchronous measuring state (host threads).
    void setModeStandard(unsigned mode);
    void setModeAsynch(bool on);
    // Hz; 0 gives an infinite period; below 0 or above 1000 keeps the period.
    void setFreqAsynch(int frequency);
    int getActionStatus();
    void getActionAndMode(int* action, int* mode);
    int getLastPositionKnown(double matrix[16]);
    int getNextMatrix(double matrix[16]);
    int getButtonState();

    // Requests to the server (host threads); all but requestStylii and the
    // storing part of requestUseStylus only while connected.
    void setFrameRate(double frequency);
    void setStandBy(bool on);
    void openStylusDB();
    void calibrateStylus();
    void calibrateOmbrelSystem();
    void requestStylii();
    void setWCS(const std::string& name, bool isStatic);
    void detectObject(const std::string& name, const std::vector<double>& values, bool flag1,
                      unsigned short number, bool flag2, bool flag3);
    void requestStylusCalib(const std::string& name, bool flag, double a, double b, double c);
    void requestUseStylus(const std::string& name, double diameter, bool bended);
    void useStylus(const std::string& name);
    // A null newName counts as an empty name.
    void renameStylus(const std::string& oldName, const char* newName, bool asNew);
    void deleteStylus(const std::string& name);
    bool isCurrentStylusRequired();
    bool isStylusAcknowledged();
    // The server answered the last calibration with an activation of no tip.
    bool isStylusRefused();

    // From the TCP client's callback and the service handlers (client thread).
    void onConnection(bool ok);
    void onDisconnected();
    // Inside a TCP client's event: it is about an earlier connection than
    // the last one started (section held).
    bool isEarlierConnection() const;
    // The identification was not completed in time (client thread).
    void onIdentifyTimeout();
    void isIdentified(bool ok, int code);
    void notifyTipList(const std::list<ProbeTipProperties>& tips);
    void notifyProbeStatus(int status);
    void notifySensorStatus(int status);
    void notifyProbeDetectStatus(int status);
    void notifyCSStatus(int status);
    void notifyTipStatus(int status);
    // Three values each.
    void notifyMeasure(const double* position, const double* direction, int mode);
    void notifyRfPose(const std::string& name, double time, const double* matrix,
                      const std::vector<unsigned long>& targets, int mode);
    void notifyDetectSet(const std::string& name, bool ok, int result);
    void notifyFrameRate(double frequency);
    void notifyWCS(const std::string& name, bool isStatic);
    void notifyValidate();
    void notifyLValidate();
    void notifyCancel();
    void notifyLCancel();
    void notifyStylusActivated(const std::string& name, double diameter, bool calibrated);
    void setAction(int action);
    void setMode(int mode);
    void refuseAction(int action);
    void aknowledgeDetect();
    void notifyArmPosition(bool ok, double time, const double* matrix, int mode);

    // Runs the host callback of a channel; client thread only.
    void deliverCallback(int channel, int flag);
    // The five flags of the status callback.
    static void statusFlags(int probe, int sensor, int probeDetect, int cs, int tip, bool flags[5]);

    // For the statuses' owner (event handlers) and tests.
    void setStatuses(int probe, int sensor, int probeDetect, int cs, int tip);
    void setActiveStylus(const std::string& name, double diameter);
    std::string activeStylus();
    std::string requiredStylus();
    void setRequiredStylus(const std::string& name);
    ButtonFlags buttonFlags();
    std::map<std::int32_t, TrigPose> trigPoses();
    void setPose(const std::string& name, double time, const double matrix[16],
                 const std::vector<std::uint32_t>& targets, unsigned short probeMode);

    win::HWND getWindow();
    win::DWORD getThreadId() const { return _threadId; }
    // The registered message of the callbacks.
    static win::UINT callbackMessage();

private:
    friend struct MetroClientThread;
    // Sends (own thread) or posts (other thread) a channel to the window,
    // only in asynchronous mode.
    void notify(int channel, int flag);
    void setupLogger(bool inClientThread);
    win::DWORD clientThreadProc();
    // With the lock held.
    void validateRequire();
    void resetTriggers();
    // Without the lock: ends the client thread once the host has closed
    // (state 0, no socket), unless a new connection starts meanwhile.
    void endThreadWhenClosed();
    // Without the lock: after a host's stop completed, the connection asked
    // meanwhile, else the end of the thread.
    void stopped();
    // Without the lock: gives up a connection whose identification failed
    // (the TCP client stopped, the host told in mode 2).
    void abandonIdentification(int state, const char* why);
    void addPlaceholders(double time);
    void setButton(bool validate, const char* text, int flag);

    CbkMeasure _cbkMeasure = nullptr;
    CbkPose _cbkPose = nullptr;
    CbkConnection _cbkConnection = nullptr;
    CbkStylusInfo _cbkStylusInfo = nullptr;
    CbkButton _cbkValidate = nullptr;
    CbkButton _cbkCancel = nullptr;
    CbkButton _cbkLValidate = nullptr;
    CbkButton _cbkLCancel = nullptr;
    CbkStyliiDB _cbkStyliiDB = nullptr;
    CbkStatus _cbkStatus = nullptr;
    CbkDetectSet _cbkDetectSet = nullptr;
    CbkFrameRate _cbkFrameRate = nullptr;
    CbkWCS _cbkWCS = nullptr;

    std::unique_ptr<IMetSettings> _pSettings;
    boost::shared_ptr<ows::OwadClient> _pClient;
    boost::shared_ptr<oisa::UforOADoorCoder> _pOACoder;
    boost::shared_ptr<oisa::UforStatusDoorCoder> _pStatusCoder;
    boost::shared_ptr<oisa::UforDetectorDoorCoder> _pDetectorCoder;
    boost::shared_ptr<oisa::UforTipDBDoorCoder> _pTipDBCoder;
    boost::shared_ptr<oisa::UforProbeDoorCoder> _pProbeCoder;

    bool _bConnected = false;
    bool _bSocketOpen = false;  // the TCP connection is up
    // The number of the last TCP connection started; the TCP client's events
    // of an earlier one (its end may come after the next start) are dropped.
    unsigned _connection = 0;
    std::string _sRequiredStylus;
    std::string _sActiveStylus;
    double _fActiveDiameter = 0.0;
    bool _bStylusAcknowledged = false;
    bool _bStylusRefused = false;
    double _fRequiredDiameter = 0.0;
    bool _bRequiredBended = false;
    double _measurePosition[3] = {0, 0, 0};
    double _measureDirection[3] = {0, 0, 0};
    std::uint16_t _probeMode = 0;
    double _rfPose[16] = {};
    std::vector<std::uint32_t> _rfTargets;
    std::string _sRfName;
    double _fRfTime = 0.0;
    std::string _sDetectObject;
    bool _bDetectSet = false;
    std::uint16_t _nDetectResult = 0;
    std::int32_t _probeStatus = 0, _sensorStatus = 0, _probeDetectStatus = 0, _csStatus = 0,
                 _tipStatus = 0;
    std::list<ProbeTipProperties> _tipList;
    std::string _sMetrologyId;
    win::HANDLE _hThread = nullptr;
    win::DWORD _threadId = 0;
    bool _bThreadEnding = false;  // the end message was posted to _hThread
    bool _bReopen = false;        // connect(true) while stopping: start once stopped
    bool _bQuietStop = false;     // the host was told the end before its stop
    bool _bThreadLeft = false;    // the thread left its loop
    int _nKeepThread = 0;         // end messages to skip (a connect came after a close)
    // Shared with the client thread: set when the core leaves it behind,
    // with the handle that the thread then closes itself.
    struct ThreadLeft {
        std::atomic<win::HANDLE> handle{nullptr};
        std::atomic<bool> left{false};
    };
    std::shared_ptr<ThreadLeft> _pAbandoned;
    mutable std::recursive_mutex _critSection;
    std::string _sLevel = "None";
    win::HWND _hWnd = nullptr;
    std::map<std::int32_t, TrigPose> _trigPoses;
    double _fLastPoseTime = 0.0;
    int _eConnectStatus = Idle;
    // Measuring state: action status 0 none, 1 refused, 2 pending, 3
    // accepted; acknowledge state 0 none awaited, 1 initial, 2 awaited, 3 got.
    int _eActionStatus = 0;
    int _eAckState = 1;
    int _requiredMode = 0, _requiredAction = 0, _currentMode = 0, _currentAction = 0;
    bool _bModeAsynch = false;
    double _fPeriod = 1000.0 / 15;  // ms between poses of the fixed-rate filling
    std::uint32_t _nTrigCount = 0, _nTrigRequired = 0;
    double _lastPose[16] = {};
    bool _bLastAvailable = false;
    bool _bCancelP = false, _bValidateP = false, _bValidateL = false, _bCancelL = false;
    bool _bButtonsAllowTriggeredPose = true;
    bool _bTrigPoseSentOnce = false;
    bool _bPosShot = false;
    // On the process clock (platform/timekeep); none when no press is held.
    std::optional<std::chrono::nanoseconds> _pressTime;
    double _fFrameRate = 0.0;
    std::string _sWCS, _sRequiredWCS;
    bool _bWCSStatic = false, _bRequiredWCSStatic = false, _bWCSMatch = false;
    int _eInterfaceMode = NoMode;
};
