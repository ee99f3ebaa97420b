#pragma once

#include "clients/scriptbridge/ScriptBridgeTypes.h"
#include "platform/com/ConnectionPoint.h"

namespace scriptbridge {

class CScriptProtocolAdaptor;

// The probe-head object, a member of the script host: its AddRef and
// Release are the owner's, so it lives as long as the owner. Interfaces:
// ISupportErrorInfo, IConnectionPointContainer (one point, for
// _IIndexableProbeHeadProtocolEvents), IIndexableProbeHeadProtocol with
// IDispatch (the framework's registered library), IProvideClassInfo and
// IProvideClassInfo2 (class ProbeHeadForScript), IObjectSafety. Moves of
// the head and the question whether its angles are trusted go to the
// script, through a new adaptor of the owner for each call.
class ProbeHeadForScript final : public ISupportErrorInfo,
                                 public IConnectionPointContainer,
                                 public com::DispatchImpl<IIndexableProbeHeadProtocol, &probeHeadTypeInfo>,
                                 public IProvideClassInfo2,
                                 public IObjectSafety {
public:
    // The script host that contains the object: it makes the callers
    // through which the object calls the script.
    class Owner {
    public:
        // A new adaptor of the host's script version bound to its engine (the
        // caller deletes it), or null when memory runs out.
        virtual CScriptProtocolAdaptor* CreateAdaptor() = 0;

    protected:
        ~Owner() = default;
    };

    // Safety options 0, no sinks, angle state cleared.
    explicit ProbeHeadForScript(IUnknown& owner, Owner* host = nullptr);

    // The owner link's initialiser: none.
    IUnknown* InitOwnerLink() { return nullptr; }
    void setOwnerLink(IUnknown* link) { _ownerLink = link; }
    IUnknown* ownerLink() const { return _ownerLink; }
    // An adaptor of the containing host's script (the caller deletes it);
    // null without a host.
    CScriptProtocolAdaptor* scriptCaller() { return _host ? _host->CreateAdaptor() : nullptr; }

    HRESULT QueryInterface(REFIID iid, void** ppv) override;
    ULONG AddRef() override { return _owner.AddRef(); }
    ULONG Release() override { return _owner.Release(); }

    HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;
    HRESULT EnumConnectionPoints(IEnumConnectionPoints** ppEnum) override;
    HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) override;
    // The script's answer as the status (ActionDenied without a script
    // function, ActionOK for no value, ActionError for a value that is no
    // number); ActionOK stores the angles as a report does.
    HRESULT SetAngles(double A, double B, status* retVal) override;
    HRESULT GetAngles(double* A, double* B) override;
    // The script's answer as a boolean; without one, whether
    // TrustInitialValues is VARIANT_TRUE or angles were set since the
    // last reset.
    HRESULT AnglesAreTrusted(VARIANT_BOOL TrustInitialValues, VARIANT_BOOL* pTrusted) override;
    HRESULT GetClassInfo(ITypeInfo** ppTI) override;
    HRESULT GetGUID(DWORD dwGuidKind, GUID* pGUID) override;
    HRESULT GetInterfaceSafetyOptions(REFIID riid, DWORD* supported, DWORD* enabled) override;
    HRESULT SetInterfaceSafetyOptions(REFIID riid, DWORD mask, DWORD enabled) override;

    // The script tells the head's angles: both are stored, the angles-set
    // flag is raised and ProbeHeadAnglesChanged (A, B) goes to the sinks;
    // S_OK.
    HRESULT reportAngles(double A, double B);
    // ProbeHeadAnglesChanged (A, B) to each advised sink in turn, each held
    // for its call; their answers are ignored.
    void fireAnglesChanged(double A, double B);

    com::ConnectionPoint& events() { return _events; }
    double angleA() const { return _angleA; }
    double angleB() const { return _angleB; }
    bool anglesChanged() const { return _anglesChanged; }
    void resetAnglesChanged() { _anglesChanged = false; }

private:
    IUnknown& _owner;
    Owner* _host;
    IUnknown* _ownerLink = nullptr;
    com::ConnectionPoint _events;
    com::SafetyOptions _safety;
    double _angleA = 0;
    double _angleB = 0;
    bool _anglesChanged = false;
};

}  // namespace scriptbridge
