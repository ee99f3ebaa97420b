#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/cmmdriver/CMMDriverLib_i.h"
#include "platform/cmmdriver/Geom.h"
#include "platform/win/WinTypes.h"

namespace CMMDriverLib {

struct _ICMMProtocolConnector;

// What a protocol delivered to the host through its status, in order.
struct DeliveredPoint {
    enum Kind { Tracking, Contact, Intermediate, Virtual };
    Kind kind = Tracking;
    double x = 0, y = 0, z = 0, i = 0, j = 0, k = 0;  // Virtual: the command in x
    bool operator==(const DeliveredPoint& o) const
    {
        return kind == o.kind && x == o.x && y == o.y && z == o.z && i == o.i && j == o.j && k == o.k;
    }
};

// The protocol's status and its link to the host's window, callable from
// any thread. The stand-in records each window call ("GetParentWnd",
// "EnableModeless 0|1", "MessageBoxA <type>|<caption>|<text>"); MessageBoxA
// answers the button that tests set (IDOK, 1, at first). Points delivered
// to the host are recorded in order.
class CThreadSafeCMMProtocolStatus {
public:
    win::HWND GetParentWnd();
    void EnableModeless(win::BOOL enable);
    int MessageBoxA(const char* text, const char* caption, win::UINT type);

    void setParentWnd(win::HWND wnd);
    void setMessageBoxAnswer(int button);
    // Called (outside the lock) while a box is up, before it answers.
    void setMessageBoxObserver(std::function<void()> observer);
    std::vector<std::string> calls() const;

    // Values (not connected, UNINITIALIZED, not homed, CMM_UNDEFINED, no tracking, 0
    // multi-point points, 0 ms auto-repeat, CAN_ACCEPT_ERROR_MAP, no error
    // text, MOVE_COMPLETE, position 0, identity isometry at first).
    bool GetConnected() const;
    void SetConnected(bool connected);
    CNCSTATUS GetCNCStatus() const;
    void SetCNCStatus(CNCSTATUS status);
    bool GetHomed() const;
    void SetHomed(bool homed);
    CMMTYPE GetCMMType() const;
    void SetCMMType(CMMTYPE type);
    bool GetTrackingSupported() const;
    void SetTrackingSupported(bool supported);
    // Whether the host beeps on each contact point (false at first).
    bool GetBeepOnContact() const;
    void SetBeepOnContact(bool beep);
    // The host's beep; counted.
    void Beep();
    int BeepCount() const;
    long GetMaxMultiPointPoints() const;
    void SetMaxMultiPointPoints(long count);
    // The interval (ms) of repeated points in incremental scan mode.
    long GetAutoRepeatIncScanMode() const;
    void SetAutoRepeatIncScanMode(long ms);
    ERROR_MAPPING_TYPE GetErrorMappingType() const;
    void SetErrorMappingType(ERROR_MAPPING_TYPE type);
    std::string GetLastCNCErrorText() const;
    void SetLastCNCErrorText(const std::string& text);
    CNCCOMPLETION GetCompletion() const;
    void SetCompletion(CNCCOMPLETION completion);
    void GetCurrentPosition(double* x, double* y, double* z) const;
    void SetCurrentPosition(double x, double y, double z);
    geom::ERPmIsometrie3D GetCMM2UserTransformation() const;
    void SetCMM2UserTransformation(const geom::ERPmIsometrie3D& isometry);
    // The host's parameters (a reference added; null when none was set).
    HRESULT get_CMMParameters(ICMMParameters** ppParameters) const;
    void SetCMMParameters(ICMMParameters* parameters);

    // Point delivery.
    void SendTrackingPoint(double x, double y, double z, double i = 0, double j = 0, double k = 0);
    void SendContactPoint(double x, double y, double z, double i, double j, double k);
    void SendIntermediatePoint(double x, double y, double z);
    void SendVirtualCommand(VirtualCommand command);
    std::vector<DeliveredPoint> delivered() const;

    // The connector the framework gave the protocol (a reference added;
    // null when none).
    HRESULT get_Connector(_ICMMProtocolConnector** ppConnector) const;
    void SetConnector(_ICMMProtocolConnector* connector);

    // Windows disabled by CClientDisableModeless guards now.
    int DisabledModelessCount() const;

    CThreadSafeCMMProtocolStatus();
    ~CThreadSafeCMMProtocolStatus();
    CThreadSafeCMMProtocolStatus(const CThreadSafeCMMProtocolStatus&) = delete;
    CThreadSafeCMMProtocolStatus& operator=(const CThreadSafeCMMProtocolStatus&) = delete;

private:
    friend class CClientDisableModeless;

    mutable std::mutex _mutex;
    win::HWND _parent = nullptr;
    int _answer = 1;
    std::function<void()> _observer;
    std::vector<std::string> _calls;

    bool _connected = false;
    CNCSTATUS _cncStatus = UNINITIALIZED;
    bool _homed = false;
    CMMTYPE _cmmType = CMM_UNDEFINED;
    bool _tracking = false;
    bool _beepOnContact = false;
    int _beeps = 0;
    long _maxMultiPoint = 0;
    long _autoRepeat = 0;
    ERROR_MAPPING_TYPE _errorMapping = CAN_ACCEPT_ERROR_MAP;
    std::string _lastError;
    CNCCOMPLETION _completion = MOVE_COMPLETE;
    double _position[3] = {0, 0, 0};
    geom::ERPmIsometrie3D _cmmToUser;
    ICMMParameters* _parameters = nullptr;
    _ICMMProtocolConnector* _connector = nullptr;
    std::vector<DeliveredPoint> _delivered;
    int _disabledModeless = 0;
};

// Disables the host's modeless windows for its life (a dialog of the
// driver is up): EnableModeless(FALSE) at construction, TRUE at
// destruction; the status counts the guards alive.
class CClientDisableModeless {
public:
    explicit CClientDisableModeless(CThreadSafeCMMProtocolStatus& status);
    ~CClientDisableModeless();
    CClientDisableModeless(const CClientDisableModeless&) = delete;
    CClientDisableModeless& operator=(const CClientDisableModeless&) = delete;

private:
    CThreadSafeCMMProtocolStatus& _status;
};

}  // namespace CMMDriverLib
