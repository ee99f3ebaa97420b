#pragma once

#include <string>
#include <vector>

#include "platform/cmmdriver/CMMDriverLib.h"
#include "platform/cmmdriver/ProtocolStatus.h"
#include "platform/com/ComObject.h"
#include "platform/com/ConnectionPoint.h"

namespace CMMDriverLib {

class CProtocolImpl;

// The hooks through which the framework drives a protocol, with the
// framework's own part of them (the error-map probe offset, the probe
// database and whether one is expected). A driver overrides the hooks it
// serves; the defaults answer as a protocol that does nothing. The
// lock-verified moves are called only for the holder of the CNC lock.
class ICMMProtocolManagementImpl {
public:
    virtual ~ICMMProtocolManagementImpl();

    // Connect (true) or disconnect (false); a failure refuses it.
    virtual HRESULT DoConnect(BOOL connect);
    // Moves: the status out (ActionDenied by default, with E_NOTIMPL).
    virtual HRESULT LockVerified_Home(status* result);
    virtual HRESULT LockVerified_RapidMoveTo(double x, double y, double z, status* result);
    virtual HRESULT LockVerified_MeasureTo(double x, double y, double z, double i, double j, double k, status* result);
    virtual HRESULT LockVerified_SafeMoveTo(double x, double y, double z, status* result);
    virtual HRESULT LockVerified_TouchPoint(double x, double y, double z, status* result);
    // `count` points X1, Y1, Z1, X2, ... in `points`.
    virtual HRESULT LockVerified_MultiMoveTo(const double* points, LONG count, status* result);
    virtual HRESULT CancelCNCAction();
    // The framework's handler keeps the new tip (a driver calls it first).
    virtual void OnProbeTipChanged(IDispatch* oldTip, IDispatch* newTip);
    virtual void OnCNCControllingLockChanged(BOOL locked);
    virtual void OnManualModeChanged(BOOL manual);
    virtual void OnCMMParameterChanged(ICMMParameter* parameter);
    virtual void OnCMMParameterChangeRequested(ICMMParameter* parameter, VARIANT newValue, BOOL* accept);
    // The protocol's probe head: none by default (null, S_OK).
    virtual HRESULT QueryProbeHeadProtocol(IIndexableProbeHeadProtocol** ppHead);
    // Installs a probe database: the standard one in GetProbeDatabaseFolder.
    virtual HRESULT InstallProbeDatabase();
    // "C:\" by default.
    virtual HRESULT GetProbeDatabaseFolder(std::string* folder);

    // The framework's part.
    void GetErrorMapProbeOffset(double* x, double* y, double* z) const;
    void SetErrorMapProbeOffset(double x, double y, double z);
    // The framework expects a probe database of the protocol (set when the
    // host asked for one before the protocol could give it).
    bool ExpectsProbeDatabase() const { return _expectsProbeDatabase; }
    void SetExpectsProbeDatabase(bool expects) { _expectsProbeDatabase = expects; }
    // Keeps `database` (a reference added; the previous one released).
    HRESULT SetProbeDatabase(ISimpleProbeDatabase* database);
    // Installs a standard probe database for `folder`.
    HRESULT InstallStandardProbeDatabase(const std::string& folder);
    // The installed database (no reference added), or null.
    ISimpleProbeDatabase* InstalledProbeDatabase() const { return _probeDatabase; }
    // The tip the last OnProbeTipChanged gave (no reference kept).
    IDispatch* CurrentTip() const { return _tip; }
    bool ManualMode() const { return _manual; }
    void SetManualMode(bool manual);

private:
    double _offset[3] = {0, 0, 0};
    bool _expectsProbeDatabase = false;
    ISimpleProbeDatabase* _probeDatabase = nullptr;
    IDispatch* _tip = nullptr;
    bool _manual = false;
};

// The framework's standard probe database: it records the folder it was
// made for; its database members answer E_NOTIMPL (out values cleared).
class CStandardProbeDatabase : public com::ObjectRoot,
                               public com::DispatchImpl<ISimpleProbeDatabase, &probeDatabaseTypeInfo> {
public:
    explicit CStandardProbeDatabase(std::string folder) : _folder(std::move(folder)) {}
    HRESULT internalQueryInterface(REFIID iid, void** ppv);
    const std::string& Folder() const { return _folder; }

    HRESULT get_ActiveSensorName(BSTR* pVal) override;
    HRESULT get_ActiveSensorType(_PROBESENSORTYPE* pVal) override;
    HRESULT EditDatabase() override { return E_NOTIMPL; }
    HRESULT CalibrateActiveSensor() override { return E_NOTIMPL; }
    HRESULT get_Property(_SENSORPROPERTY, VARIANT*) override { return E_NOTIMPL; }
    HRESULT Compensate(VARIANT*) override { return E_NOTIMPL; }
    HRESULT Uncompensate(VARIANT*) override { return E_NOTIMPL; }
    HRESULT Save(VARIANT) override { return E_NOTIMPL; }
    HRESULT Load(VARIANT) override { return E_NOTIMPL; }
    HRESULT get_Protocol(ICMMProtocol** pVal) override;
    HRESULT ActivateSensor(BSTR, LONG, _ACTIVATESENSORRESULT* pResult) override;
    HRESULT ReconcileSensor(BSTR*, LONG) override { return E_NOTIMPL; }
    HRESULT EditSensor(BSTR*, LONG) override { return E_NOTIMPL; }
    HRESULT get_SensorProperty(BSTR, _SENSORPROPERTY, VARIANT*) override { return E_NOTIMPL; }

private:
    std::string _folder;
};

// How a host of the framework reaches the protocol base of a protocol
// object in its process (our own interface; every CProtocolImpl answers it).
struct IProtocolFramework : IUnknown {
    virtual CProtocolImpl* Framework() = 0;

protected:
    ~IProtocolFramework() = default;
};
inline constexpr IID IID_IProtocolFramework{0x5E1A0021, 0x7C3B, 0x4D2E,
                                            {0x9A, 0x10, 0x6B, 0x8F, 0x2C, 0x4D, 0x1E, 0x00}};

// The framework's protocol base. Its interface table: ICMMProtocol (with
// IDispatch through the framework's registered library),
// IConnectionPointContainer and _IConnectorParent; its connection-point map
// holds the _ICMMProtocolEvents point. A driver's protocol class derives
// from it (through CCNCProtocolImpl), puts its own interfaces first in its
// table and answers the base's request for the controlling unknown.
// Members of ICMMProtocol the framework does not implement answer
// E_NOTIMPL. Apartment model: called on the thread that made it; its
// reference count alone is interlocked, since the connector hands the
// protocol to the threads of the driver's engines.
class CProtocolImpl : public com::ObjectRootEx<com::MultiThreadModel>,
                      public com::DispatchImpl<ICMMProtocol, &protocolTypeInfo>,
                      public IConnectionPointContainer,
                      public _IConnectorParent,
                      public IProtocolFramework,
                      public ICMMProtocolManagementImpl {
public:
    CProtocolImpl();
    ~CProtocolImpl() override;

    // S_OK, or what a test asked for.
    HRESULT FinalConstruct();
    void FinalRelease();

    // ICMMProtocol
    HRESULT get_Configurator(ICMMProtocolConfigurator** pVal) override;
    HRESULT StartTransaction() override;
    HRESULT StopTransaction() override;
    HRESULT ForceCurrentPositionUpdate() override;
    HRESULT get_UIExtensionCommands(ICMMUIExtensionCommands** pVal) override;
    // E_NOTIMPL here: a CNC protocol (CCNCProtocolImpl) has controllers.
    HRESULT GetCNCControllingObject(ICMMCNCController** ppController) override;
    HRESULT get_CNCSTATUS(CNCSTATUS* pVal) override;
    // The installed probe database (null when none), S_OK.
    HRESULT get_ProbeDatabase(ISimpleProbeDatabase** pVal) override;
    // Connecting runs DoConnect(TRUE) and marks the status connected only
    // when it succeeds (its code returned); disconnecting runs
    // DoConnect(FALSE) and always marks it disconnected. No hook runs when
    // the state is already the one asked.
    HRESULT get_Connected(VARIANT_BOOL* pVal) override;
    HRESULT put_Connected(VARIANT_BOOL newVal) override;
    HRESULT get_CalibrationMode(VARIANT_BOOL* pVal) override;
    HRESULT put_CalibrationMode(VARIANT_BOOL newVal) override;

    // IProtocolFramework
    CProtocolImpl* Framework() override { return this; }

    // IConnectionPointContainer: the points of GetConnMap.
    HRESULT EnumConnectionPoints(IEnumConnectionPoints** ppEnum) override;
    HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) override;

    // _IConnectorParent: setting keeps what the connector's GetConnector
    // answers (the old reference released first), none clears it; reading
    // answers that reference's GetConnector as _IConnectorParent, or none.
    HRESULT putref_ParentConnector(IParentConnector* pConnector) override;
    HRESULT get_ParentConnector(_IConnectorParent** ppParent) override;

    // The base's interface table (IUnknown: ICMMProtocol).
    HRESULT internalQueryInterface(REFIID iid, void** ppv);
    std::vector<com::ConnectionPoint*> GetConnMap();
    // The object's identity, from the derived class.
    IUnknown* GetControllingUnknown() { return controllingUnknown(); }

    CThreadSafeCMMProtocolStatus& ProtocolStatus() { return _status; }
    bool InTransaction() const { return _inTransaction; }
    com::ConnectionPoint& ProtocolEvents() { return _events; }

    // The next FinalConstruct answers `result` (once).
    static void failNextFinalConstructForTesting(HRESULT result);

private:
    com::ConnectionPoint _events;
    IParentConnector* _connector = nullptr;
    CThreadSafeCMMProtocolStatus _status;
    bool _inTransaction = false;
    bool _calibrationMode = false;
};

class CCNCController;

// The base of CNC protocols: each GetCNCControllingObject gives a new
// controller (ICMMCNCController); one controller at a time holds the CNC
// lock, and only its moves reach the lock-verified hooks.
class CCNCProtocolImpl : public CProtocolImpl {
public:
    HRESULT GetCNCControllingObject(ICMMCNCController** ppController) override;

    // The controller holding the lock, or null.
    const CCNCController* LockHolder() const { return _holder; }

private:
    friend class CCNCController;
    CCNCController* _holder = nullptr;
};

// A CNC controlling object of a protocol; it keeps its protocol alive.
// LockCNCControl fails with E_ACCESSDENIED while another controller holds
// the lock (taking it twice is S_OK); UnlockCNCControl fails the same way
// for a controller that does not hold it, and the lock stays. A move of a
// controller without the lock writes ActionDenied and answers
// E_ACCESSDENIED without reaching the protocol. Destroying the holder gives
// the lock back.
class CCNCController : public com::ObjectRoot, public com::DispatchImpl<ICMMCNCController, &controllerTypeInfo> {
public:
    explicit CCNCController(CCNCProtocolImpl& protocol);
    ~CCNCController() override;
    HRESULT internalQueryInterface(REFIID iid, void** ppv);

    HRESULT LockCNCControl() override;
    HRESULT UnlockCNCControl() override;
    HRESULT HasCNCControlLock(VARIANT_BOOL* pHasLock) override;
    HRESULT Home(status* retVal) override;
    HRESULT RapidMoveTo(double X, double Y, double Z, status* retVal) override;
    HRESULT MeasureTo(double X, double Y, double Z, double I, double J, double K, status* retVal) override;
    HRESULT SafeMoveTo(double X, double Y, double Z, status* retVal) override;
    HRESULT TouchPoint(double X, double Y, double Z, status* retVal) override;
    // An array (VT_ARRAY of VT_R8 or VT_R4, or a variant reference to one) of 3 x N
    // values; anything else writes ActionError and answers E_INVALIDARG.
    HRESULT MultipointMove(VARIANT arrayofPoint, status* retVal) override;
    // Reaches the hook for the holder only (E_ACCESSDENIED otherwise).
    HRESULT CancelCurrentCNCAction() override;

private:
    bool holds() const { return _protocol._holder == this; }

    CCNCProtocolImpl& _protocol;
};

}  // namespace CMMDriverLib
