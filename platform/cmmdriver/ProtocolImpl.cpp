/*
 * Implements the framework side of a measuring machine protocol: connection state, event points,
 * the probe database and the lock that decides who may move the machine. A client asks the
 * protocol for a controller, takes the lock through it and then calls its moves. Each move passes
 * through verified, which lets only the lock holder reach the protocol's virtual LockVerified
 * hook. A driver overrides those hooks; the defaults here refuse moves and accept connecting.
 * Controllers share the protocol's _holder pointer, which must be cleared before the controller it
 * names is gone.
 */
#include "platform/cmmdriver/ProtocolImpl.h"

#include <atomic>
#include <new>

namespace CMMDriverLib {

namespace {
std::atomic<HRESULT> g_nextFinalConstruct{S_OK};
}

CProtocolImpl::CProtocolImpl() : _events(*this, DIID__ICMMProtocolEvents) { detail::frameworkObjectBorn(); }

CProtocolImpl::~CProtocolImpl()
{
    if (_connector) _connector->Release();
    detail::frameworkObjectGone();
}

// The exchange reads the planted result and puts S_OK back in one atomic step, so exactly one
// object receives it even when several are constructed at once.
HRESULT CProtocolImpl::FinalConstruct() { return g_nextFinalConstruct.exchange(S_OK); }

void CProtocolImpl::FinalRelease()
{
    if (_connector) _connector->Release();
    // Cleared so that the destructor, which also releases the connector, doesn't release it a
    // second time.
    _connector = nullptr;
}

void CProtocolImpl::failNextFinalConstructForTesting(HRESULT result) { g_nextFinalConstruct = result; }

HRESULT CProtocolImpl::get_Configurator(ICMMProtocolConfigurator** pVal)
{
    if (pVal) *pVal = nullptr;
    return E_NOTIMPL;
}

HRESULT CProtocolImpl::StartTransaction()
{
    // A flag, not a counter: after two starts, a single stop ends the transaction.
    _inTransaction = true;
    return S_OK;
}

HRESULT CProtocolImpl::StopTransaction()
{
    _inTransaction = false;
    return S_OK;
}

HRESULT CProtocolImpl::ForceCurrentPositionUpdate() { return S_OK; }

HRESULT CProtocolImpl::get_UIExtensionCommands(ICMMUIExtensionCommands** pVal)
{
    if (pVal) *pVal = nullptr;
    return E_NOTIMPL;
}

// Both container methods below read this list, so a point added here can be enumerated and found
// alike. The pointers refer to members and are valid only while the protocol lives.
std::vector<com::ConnectionPoint*> CProtocolImpl::GetConnMap() { return {&_events}; }

HRESULT CProtocolImpl::EnumConnectionPoints(IEnumConnectionPoints** ppEnum)
{
    std::vector<IConnectionPoint*> points;
    for (com::ConnectionPoint* p : GetConnMap()) points.push_back(p);
    return com::createConnectionPointEnumerator(points, ppEnum);
}

HRESULT CProtocolImpl::FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP)
{
    if (!ppCP) return E_POINTER;
    *ppCP = nullptr;
    for (com::ConnectionPoint* p : GetConnMap()) {
        if (p->iid() == riid) {
            *ppCP = p;
            p->AddRef();
            return S_OK;
        }
    }
    return CONNECT_E_NOCONNECTION;
}

HRESULT CProtocolImpl::putref_ParentConnector(IParentConnector* pConnector)
{
    if (_connector) _connector->Release();
    _connector = nullptr;
    if (!pConnector) return S_OK;
    // GetConnector writes straight into the member, so the reference it hands out belongs to this
    // object until the next set, FinalRelease or the destructor.
    return pConnector->GetConnector(&_connector);
}

HRESULT CProtocolImpl::get_ParentConnector(_IConnectorParent** ppParent)
{
    if (!ppParent) return E_POINTER;
    *ppParent = nullptr;
    // Having no parent is not an error: the caller gets null with S_OK and must test the pointer,
    // not just the result.
    if (!_connector) return S_OK;
    IParentConnector* parent = nullptr;
    HRESULT hr = _connector->GetConnector(&parent);
    if (FAILED(hr)) return hr;
    if (!parent) return E_NOINTERFACE;
    hr = parent->QueryInterface(IID__IConnectorParent, reinterpret_cast<void**>(ppParent));
    // Drops only the temporary reference; on success the caller holds its own from QueryInterface.
    parent->Release();
    return hr;
}

HRESULT CProtocolImpl::internalQueryInterface(REFIID iid, void** ppv)
{
    // Several bases derive from IUnknown, so the cast must pick one. IUnknown requests must get
    // the same pointer each time, since COM compares it to tell whether two interfaces belong to
    // one object.
    if (iid == IID_IUnknown || iid == IID_ICMMProtocol || iid == IID_IDispatch)
        return answer(static_cast<ICMMProtocol*>(this), ppv);
    if (iid == IID_IConnectionPointContainer) return answer(static_cast<IConnectionPointContainer*>(this), ppv);
    if (iid == IID__IConnectorParent) return answer(static_cast<_IConnectorParent*>(this), ppv);
    if (iid == IID_IProtocolFramework) return answer(static_cast<IProtocolFramework*>(this), ppv);
    return E_NOINTERFACE;
}

}  // namespace CMMDriverLib

namespace CMMDriverLib {

// CProtocolImpl: the ICMMProtocol members of the framework.

HRESULT CProtocolImpl::GetCNCControllingObject(ICMMCNCController** ppController)
{
    if (ppController) *ppController = nullptr;
    return E_NOTIMPL;
}

HRESULT CProtocolImpl::get_CNCSTATUS(CNCSTATUS* pVal)
{
    if (!pVal) return E_POINTER;
    *pVal = _status.GetCNCStatus();
    return S_OK;
}

HRESULT CProtocolImpl::get_ProbeDatabase(ISimpleProbeDatabase** pVal)
{
    if (!pVal) return E_POINTER;
    *pVal = InstalledProbeDatabase();
    // InstalledProbeDatabase lends its pointer without counting it, so the caller's reference is
    // added here.
    if (*pVal) (*pVal)->AddRef();
    return S_OK;
}

HRESULT CProtocolImpl::get_Connected(VARIANT_BOOL* pVal)
{
    if (!pVal) return E_POINTER;
    *pVal = _status.GetConnected() ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT CProtocolImpl::put_Connected(VARIANT_BOOL newVal)
{
    const bool connect = newVal != VARIANT_FALSE;
    if (connect == _status.GetConnected()) return S_OK;
    // The status changes only after the hook returns, so a DoConnect override that reads it still
    // sees the old state.
    const HRESULT hr = DoConnect(connect ? 1 : 0);
    if (connect && FAILED(hr)) return hr;
    _status.SetConnected(connect);
    // A success code other than S_OK, such as S_FALSE, is passed on when connecting. When
    // disconnecting, the hook's result is dropped and the caller gets S_OK.
    return connect ? hr : S_OK;
}

HRESULT CProtocolImpl::get_CalibrationMode(VARIANT_BOOL* pVal)
{
    if (!pVal) return E_POINTER;
    *pVal = _calibrationMode ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT CProtocolImpl::put_CalibrationMode(VARIANT_BOOL newVal)
{
    _calibrationMode = newVal != VARIANT_FALSE;
    return S_OK;
}

// ICMMProtocolManagementImpl: the defaults and the framework's part.

ICMMProtocolManagementImpl::~ICMMProtocolManagementImpl()
{
    if (_probeDatabase) _probeDatabase->Release();
}

HRESULT ICMMProtocolManagementImpl::DoConnect(BOOL) { return S_OK; }

namespace {
// Shared answer of the default moves. The status and the result differ on purpose from those of a
// missing lock: both write ActionDenied, but here the result is E_NOTIMPL, while a controller
// without the lock gets E_ACCESSDENIED.
HRESULT denied(status* result)
{
    if (!result) return E_POINTER;
    *result = ActionDenied;
    return E_NOTIMPL;
}
}  // namespace

HRESULT ICMMProtocolManagementImpl::LockVerified_Home(status* result) { return denied(result); }
HRESULT ICMMProtocolManagementImpl::LockVerified_RapidMoveTo(double, double, double, status* result)
{
    return denied(result);
}
HRESULT ICMMProtocolManagementImpl::LockVerified_MeasureTo(double, double, double, double, double, double,
                                                           status* result)
{
    return denied(result);
}
HRESULT ICMMProtocolManagementImpl::LockVerified_SafeMoveTo(double, double, double, status* result)
{
    return denied(result);
}
HRESULT ICMMProtocolManagementImpl::LockVerified_TouchPoint(double, double, double, status* result)
{
    return denied(result);
}
HRESULT ICMMProtocolManagementImpl::LockVerified_MultiMoveTo(const double*, LONG, status* result)
{
    return denied(result);
}
HRESULT ICMMProtocolManagementImpl::CancelCNCAction() { return S_OK; }
// The pointer is borrowed, so CurrentTip is usable only while someone else keeps the tip alive. An
// override that doesn't call this version leaves CurrentTip at its former value.
void ICMMProtocolManagementImpl::OnProbeTipChanged(IDispatch*, IDispatch* newTip) { _tip = newTip; }
void ICMMProtocolManagementImpl::OnCNCControllingLockChanged(BOOL) {}
void ICMMProtocolManagementImpl::OnManualModeChanged(BOOL) {}
void ICMMProtocolManagementImpl::OnCMMParameterChanged(ICMMParameter*) {}
void ICMMProtocolManagementImpl::OnCMMParameterChangeRequested(ICMMParameter*, VARIANT, BOOL*) {}

HRESULT ICMMProtocolManagementImpl::QueryProbeHeadProtocol(IIndexableProbeHeadProtocol** ppHead)
{
    if (!ppHead) return E_POINTER;
    *ppHead = nullptr;
    return S_OK;
}

HRESULT ICMMProtocolManagementImpl::InstallProbeDatabase()
{
    // The folder comes from a virtual call, so a driver can move the standard database by
    // overriding GetProbeDatabaseFolder alone. If that fails, the installed database stays as it
    // was.
    std::string folder;
    const HRESULT hr = GetProbeDatabaseFolder(&folder);
    if (FAILED(hr)) return hr;
    return InstallStandardProbeDatabase(folder);
}

HRESULT ICMMProtocolManagementImpl::GetProbeDatabaseFolder(std::string* folder)
{
    if (!folder) return E_POINTER;
    *folder = "C:\\";
    return S_OK;
}

void ICMMProtocolManagementImpl::GetErrorMapProbeOffset(double* x, double* y, double* z) const
{
    // Each out pointer may be null, so a caller can ask for a single coordinate.
    if (x) *x = _offset[0];
    if (y) *y = _offset[1];
    if (z) *z = _offset[2];
}

void ICMMProtocolManagementImpl::SetErrorMapProbeOffset(double x, double y, double z)
{
    _offset[0] = x;
    _offset[1] = y;
    _offset[2] = z;
}

HRESULT ICMMProtocolManagementImpl::SetProbeDatabase(ISimpleProbeDatabase* database)
{
    // The new reference is added before the old one is released: if the installed database is
    // passed again, releasing first could destroy it. Null just removes the current one.
    if (database) database->AddRef();
    if (_probeDatabase) _probeDatabase->Release();
    _probeDatabase = database;
    return S_OK;
}

HRESULT ICMMProtocolManagementImpl::InstallStandardProbeDatabase(const std::string& folder)
{
    auto* db = new (std::nothrow) com::Object<CStandardProbeDatabase>(folder);
    if (!db) return E_OUTOFMEMORY;
    // This local reference keeps the database alive across SetProbeDatabase, which adds its own.
    // After the Release below, the protocol's reference is the one that remains.
    db->AddRef();
    const HRESULT hr = SetProbeDatabase(db);
    db->Release();
    return hr;
}

void ICMMProtocolManagementImpl::SetManualMode(bool manual)
{
    if (manual == _manual) return;
    // Stored before the hook runs, so an override that calls ManualMode sees the new mode. Setting
    // the mode already in force returns above without calling the hook.
    _manual = manual;
    OnManualModeChanged(manual ? 1 : 0);
}

HRESULT CStandardProbeDatabase::internalQueryInterface(REFIID iid, void** ppv)
{
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_ISimpleProbeDatabase)
        return answer(static_cast<ISimpleProbeDatabase*>(this), ppv);
    return E_NOINTERFACE;
}

HRESULT CStandardProbeDatabase::get_ActiveSensorName(BSTR* pVal)
{
    if (pVal) *pVal = nullptr;
    return E_NOTIMPL;
}

HRESULT CStandardProbeDatabase::get_ActiveSensorType(_PROBESENSORTYPE* pVal)
{
    if (pVal) *pVal = PROBESENSOR_UNDEFINED;
    return E_NOTIMPL;
}

HRESULT CStandardProbeDatabase::get_Protocol(ICMMProtocol** pVal)
{
    if (pVal) *pVal = nullptr;
    return E_NOTIMPL;
}

HRESULT CStandardProbeDatabase::ActivateSensor(BSTR, LONG, _ACTIVATESENSORRESULT* pResult)
{
    // The result is written even though the call is not implemented, so a caller that looks only
    // at pResult also sees a failure.
    if (pResult) *pResult = asr_FAILED;
    return E_NOTIMPL;
}

// CCNCProtocolImpl and its controllers.

HRESULT CCNCProtocolImpl::GetCNCControllingObject(ICMMCNCController** ppController)
{
    if (!ppController) return E_POINTER;
    *ppController = nullptr;
    auto* controller = new (std::nothrow) com::Object<CCNCController>(*this);
    if (!controller) return E_OUTOFMEMORY;
    // This reference is the caller's. The new controller doesn't hold the lock yet, even if
    // another controller of the same protocol does.
    controller->AddRef();
    *ppController = controller;
    return S_OK;
}

CCNCController::CCNCController(CCNCProtocolImpl& protocol) : _protocol(protocol)
{
    // Counts the whole object through its controlling unknown, which keeps the _protocol reference
    // valid until the destructor releases it.
    _protocol.GetControllingUnknown()->AddRef();
}

CCNCController::~CCNCController()
{
    const bool held = holds();
    // The holder is cleared before the hook runs, so an override that asks LockHolder gets null
    // rather than a controller being destroyed. The protocol is released last because that may
    // destroy it, and the lines before still use it.
    if (held) _protocol._holder = nullptr;
    if (held) _protocol.OnCNCControllingLockChanged(0);
    _protocol.GetControllingUnknown()->Release();
}

HRESULT CCNCController::internalQueryInterface(REFIID iid, void** ppv)
{
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_ICMMCNCController)
        return answer(static_cast<ICMMCNCController*>(this), ppv);
    return E_NOINTERFACE;
}

HRESULT CCNCController::LockCNCControl()
{
    // Taking the lock again returns here without a second notification. The lock isn't counted, so
    // one UnlockCNCControl frees it however often it was taken.
    if (holds()) return S_OK;
    if (_protocol._holder) return E_ACCESSDENIED;
    _protocol._holder = this;
    _protocol.OnCNCControllingLockChanged(1);
    return S_OK;
}

HRESULT CCNCController::UnlockCNCControl()
{
    if (!holds()) return E_ACCESSDENIED;
    // Freed before the hook is told, so during the notification the lock already counts as
    // available.
    _protocol._holder = nullptr;
    _protocol.OnCNCControllingLockChanged(0);
    return S_OK;
}

HRESULT CCNCController::HasCNCControlLock(VARIANT_BOOL* pHasLock)
{
    if (!pHasLock) return E_POINTER;
    *pHasLock = holds() ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

namespace {
// Without the lock: ActionDenied, and the move goes nowhere.
template <class F>
HRESULT verified(bool holds, status* retVal, F move)
{
    // Checked before the lock, since both the refusal below and the moves passed in write through
    // this pointer.
    if (!retVal) return E_POINTER;
    if (!holds) {
        *retVal = ActionDenied;
        return E_ACCESSDENIED;
    }
    return move();
}
}  // namespace

HRESULT CCNCController::Home(status* retVal)
{
    // The lambda runs before verified returns, so capturing the arguments by reference is fine
    // here and in the moves below.
    return verified(holds(), retVal, [&] { return _protocol.LockVerified_Home(retVal); });
}

HRESULT CCNCController::RapidMoveTo(double X, double Y, double Z, status* retVal)
{
    return verified(holds(), retVal, [&] { return _protocol.LockVerified_RapidMoveTo(X, Y, Z, retVal); });
}

HRESULT CCNCController::MeasureTo(double X, double Y, double Z, double I, double J, double K, status* retVal)
{
    return verified(holds(), retVal, [&] { return _protocol.LockVerified_MeasureTo(X, Y, Z, I, J, K, retVal); });
}

HRESULT CCNCController::SafeMoveTo(double X, double Y, double Z, status* retVal)
{
    return verified(holds(), retVal, [&] { return _protocol.LockVerified_SafeMoveTo(X, Y, Z, retVal); });
}

HRESULT CCNCController::TouchPoint(double X, double Y, double Z, status* retVal)
{
    return verified(holds(), retVal, [&] { return _protocol.LockVerified_TouchPoint(X, Y, Z, retVal); });
}

HRESULT CCNCController::MultipointMove(VARIANT arrayofPoint, status* retVal)
{
    return verified(holds(), retVal, [&]() -> HRESULT {
        // Script hosts may pass a variant that refers to another one; a single level of that is
        // followed. The array is only borrowed and stays the caller's to free.
        const VARIANT& v =
            arrayofPoint.vt == (VT_BYREF | VT_VARIANT) && arrayofPoint.pvarVal ? *arrayofPoint.pvarVal : arrayofPoint;
        SAFEARRAY* array = nullptr;
        if (v.vt == (VT_ARRAY | VT_R8) || v.vt == (VT_ARRAY | VT_R4)) array = v.parray;
        LONG low = 0, high = -1;
        // The length comes from the bounds, which needn't start at 0: bounds 1 to 6 give 6 values,
        // or 2 points, while 0 to 3 give 4 values, and 4 % 3 = 1 refuses them. An empty array with
        // bounds 0 to -1 has length 0 and passes, so a hook must cope with a count of 0.
        if (!array || FAILED(SafeArrayGetLBound(array, 1, &low)) || FAILED(SafeArrayGetUBound(array, 1, &high)) ||
            (high - low + 1) % 3 != 0) {
            *retVal = ActionError;
            return E_INVALIDARG;
        }
        std::vector<double> points;
        for (LONG k = low; k <= high; ++k) {
            double d = 0;
            float f = 0;
            // SafeArrayGetElement writes an element in its own size, so 4-byte floats are read
            // into f and then widened; reading them directly into d would leave a wrong value.
            if (array->vt == VT_R8) SafeArrayGetElement(array, &k, &d);
            else if (SUCCEEDED(SafeArrayGetElement(array, &k, &f))) d = f;
            points.push_back(d);
        }
        // The hook gets the number of points, not of values: 6 values give a count of 2. The
        // buffer lives only until this call returns, so a driver that moves later must copy it.
        return _protocol.LockVerified_MultiMoveTo(points.data(), static_cast<LONG>(points.size() / 3), retVal);
    });
}

HRESULT CCNCController::CancelCurrentCNCAction()
{
    // There is no status argument here, so a caller without the lock learns of the refusal from
    // the result alone.
    if (!holds()) return E_ACCESSDENIED;
    return _protocol.CancelCNCAction();
}

}  // namespace CMMDriverLib
