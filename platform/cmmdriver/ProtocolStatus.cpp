/*
 * Keeps a protocol's state for the host and records what goes out to it, with one mutex guarding
 * every field. Setters and getters each take that mutex for a single read or write, so two calls
 * in a row are not one atomic step. Window calls are logged as text in one list and delivered
 * points go into another, and both are handed out as copies. The mutex is not recursive, so code
 * that holds it must not call another method that locks. The guard class at the end changes the
 * status's counter and then calls back into it.
 */
#include "platform/cmmdriver/ProtocolStatus.h"

#include "platform/cmmdriver/Connector.h"

namespace CMMDriverLib {

namespace {
using Lock = std::lock_guard<std::mutex>;
}

CThreadSafeCMMProtocolStatus::CThreadSafeCMMProtocolStatus() = default;

// Gives back the references SetCMMParameters and SetConnector took. No lock is taken, so no other
// thread may still be using the object.
CThreadSafeCMMProtocolStatus::~CThreadSafeCMMProtocolStatus()
{
    if (_parameters) _parameters->Release();
    if (_connector) _connector->Release();
}

win::HWND CThreadSafeCMMProtocolStatus::GetParentWnd()
{
    Lock lock(_mutex);
    _calls.push_back("GetParentWnd");
    return _parent;
}

void CThreadSafeCMMProtocolStatus::EnableModeless(win::BOOL enable)
{
    Lock lock(_mutex);
    _calls.push_back(std::string("EnableModeless ") + (enable ? "1" : "0"));
}

// Logs the call, runs the observer, then reads the answer, in three separate steps. Type 4 with
// caption "A" and a null text is logged as "MessageBoxA 4|A|".
int CThreadSafeCMMProtocolStatus::MessageBoxA(const char* text, const char* caption, win::UINT type)
{
    std::function<void()> observer;
    {
        Lock lock(_mutex);
        _calls.push_back("MessageBoxA " + std::to_string(type) + "|" + (caption ? caption : "") + "|" +
                         (text ? text : ""));
        // Copied so that the call below can run without the lock, and so that replacing the
        // observer meanwhile does not destroy the one running.
        observer = _observer;
    }
    // An observer that calls calls() or setMessageBoxAnswer() would deadlock if the mutex were
    // held here.
    if (observer) observer();
    // Locked anew after the observer, so an answer it has just set is the one returned.
    Lock lock(_mutex);
    return _answer;
}

void CThreadSafeCMMProtocolStatus::setMessageBoxObserver(std::function<void()> observer)
{
    Lock lock(_mutex);
    _observer = std::move(observer);
}

void CThreadSafeCMMProtocolStatus::setParentWnd(win::HWND wnd)
{
    Lock lock(_mutex);
    _parent = wnd;
}

void CThreadSafeCMMProtocolStatus::setMessageBoxAnswer(int button)
{
    Lock lock(_mutex);
    _answer = button;
}

std::vector<std::string> CThreadSafeCMMProtocolStatus::calls() const
{
    Lock lock(_mutex);
    return _calls;
}

// Defines a getter and setter pair over one field. A new value also needs its field and both
// declarations in the class, with the same type.
#define STATUS_VALUE(Type, Get, Set, field) \
    Type CThreadSafeCMMProtocolStatus::Get() const \
    { \
        Lock lock(_mutex); \
        return field; \
    } \
    void CThreadSafeCMMProtocolStatus::Set(Type value) \
    { \
        Lock lock(_mutex); \
        field = value; \
    }

STATUS_VALUE(bool, GetConnected, SetConnected, _connected)
STATUS_VALUE(CNCSTATUS, GetCNCStatus, SetCNCStatus, _cncStatus)
STATUS_VALUE(bool, GetHomed, SetHomed, _homed)
STATUS_VALUE(CMMTYPE, GetCMMType, SetCMMType, _cmmType)
STATUS_VALUE(bool, GetTrackingSupported, SetTrackingSupported, _tracking)
STATUS_VALUE(bool, GetBeepOnContact, SetBeepOnContact, _beepOnContact)
STATUS_VALUE(long, GetMaxMultiPointPoints, SetMaxMultiPointPoints, _maxMultiPoint)
STATUS_VALUE(long, GetAutoRepeatIncScanMode, SetAutoRepeatIncScanMode, _autoRepeat)
STATUS_VALUE(ERROR_MAPPING_TYPE, GetErrorMappingType, SetErrorMappingType, _errorMapping)
STATUS_VALUE(CNCCOMPLETION, GetCompletion, SetCompletion, _completion)
#undef STATUS_VALUE

std::string CThreadSafeCMMProtocolStatus::GetLastCNCErrorText() const
{
    Lock lock(_mutex);
    return _lastError;
}

void CThreadSafeCMMProtocolStatus::SetLastCNCErrorText(const std::string& text)
{
    Lock lock(_mutex);
    _lastError = text;
}

geom::ERPmIsometrie3D CThreadSafeCMMProtocolStatus::GetCMM2UserTransformation() const
{
    Lock lock(_mutex);
    return _cmmToUser;
}

void CThreadSafeCMMProtocolStatus::SetCMM2UserTransformation(const geom::ERPmIsometrie3D& isometry)
{
    Lock lock(_mutex);
    _cmmToUser = isometry;
}

void CThreadSafeCMMProtocolStatus::Beep()
{
    Lock lock(_mutex);
    ++_beeps;
}

int CThreadSafeCMMProtocolStatus::BeepCount() const
{
    Lock lock(_mutex);
    return _beeps;
}


// One lock covers all three reads, so the result never mixes coordinates of two SetCurrentPosition
// calls. Null pointers are skipped.
void CThreadSafeCMMProtocolStatus::GetCurrentPosition(double* x, double* y, double* z) const
{
    Lock lock(_mutex);
    if (x) *x = _position[0];
    if (y) *y = _position[1];
    if (z) *z = _position[2];
}

void CThreadSafeCMMProtocolStatus::SetCurrentPosition(double x, double y, double z)
{
    Lock lock(_mutex);
    _position[0] = x;
    _position[1] = y;
    _position[2] = z;
}

HRESULT CThreadSafeCMMProtocolStatus::get_CMMParameters(ICMMParameters** ppParameters) const
{
    if (!ppParameters) return E_POINTER;
    Lock lock(_mutex);
    *ppParameters = _parameters;
    // Must happen under the lock: otherwise a concurrent SetCMMParameters could release the last
    // reference before the caller has its own.
    if (_parameters) _parameters->AddRef();
    return S_OK;
}

void CThreadSafeCMMProtocolStatus::SetCMMParameters(ICMMParameters* parameters)
{
    // The new reference is taken before the old one is dropped, so setting the same object again
    // goes from n to n + 1 and back, never through zero.
    if (parameters) parameters->AddRef();
    ICMMParameters* old = nullptr;
    {
        Lock lock(_mutex);
        old = _parameters;
        _parameters = parameters;
    }
    // Released outside the lock, since a last Release may run a destructor that calls back into
    // this object.
    if (old) old->Release();
}

void CThreadSafeCMMProtocolStatus::SendTrackingPoint(double x, double y, double z, double i, double j, double k)
{
    Lock lock(_mutex);
    _delivered.push_back({DeliveredPoint::Tracking, x, y, z, i, j, k});
}

void CThreadSafeCMMProtocolStatus::SendContactPoint(double x, double y, double z, double i, double j, double k)
{
    Lock lock(_mutex);
    _delivered.push_back({DeliveredPoint::Contact, x, y, z, i, j, k});
}

void CThreadSafeCMMProtocolStatus::SendIntermediatePoint(double x, double y, double z)
{
    Lock lock(_mutex);
    _delivered.push_back({DeliveredPoint::Intermediate, x, y, z, 0, 0, 0});
}

void CThreadSafeCMMProtocolStatus::SendVirtualCommand(VirtualCommand command)
{
    Lock lock(_mutex);
    _delivered.push_back({DeliveredPoint::Virtual, static_cast<double>(command), 0, 0, 0, 0, 0});
}

std::vector<DeliveredPoint> CThreadSafeCMMProtocolStatus::delivered() const
{
    Lock lock(_mutex);
    return _delivered;
}

HRESULT CThreadSafeCMMProtocolStatus::get_Connector(_ICMMProtocolConnector** ppConnector) const
{
    if (!ppConnector) return E_POINTER;
    Lock lock(_mutex);
    *ppConnector = _connector;
    if (_connector) _connector->AddRef();
    return S_OK;
}

// Swaps in the same order as SetCMMParameters, for the same reasons.
void CThreadSafeCMMProtocolStatus::SetConnector(_ICMMProtocolConnector* connector)
{
    if (connector) connector->AddRef();
    _ICMMProtocolConnector* old = nullptr;
    {
        Lock lock(_mutex);
        old = _connector;
        _connector = connector;
    }
    if (old) old->Release();
}

int CThreadSafeCMMProtocolStatus::DisabledModelessCount() const
{
    Lock lock(_mutex);
    return _disabledModeless;
}

// The inner block frees the mutex before EnableModeless, which locks it again. The status is held
// by reference and must outlive the guard.
CClientDisableModeless::CClientDisableModeless(CThreadSafeCMMProtocolStatus& status) : _status(status)
{
    {
        Lock lock(_status._mutex);
        ++_status._disabledModeless;
    }
    _status.EnableModeless(0);
}

CClientDisableModeless::~CClientDisableModeless()
{
    {
        Lock lock(_status._mutex);
        --_status._disabledModeless;
    }
    _status.EnableModeless(1);
}

}  // namespace CMMDriverLib
