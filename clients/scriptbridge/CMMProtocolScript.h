#pragma once

#include <thread>

#include "clients/scriptbridge/ScriptBridgeTypes.h"
#include "clients/scriptbridge/ScriptManagement.h"
#include "platform/cmmdriver/ProtocolImpl.h"
#include "platform/cmmdriver/UIExtensionCommands.h"

namespace scriptbridge {

// The protocol object the host's framework creates and drives. Interfaces
// in lookup order: ISupportErrorInfo, IProvideClassInfo, IProvideClassInfo2,
// IObjectSafety, _IScriptEngineCallback, then the framework base's
// (ICMMProtocol with IDispatch, IConnectionPointContainer,
// _IConnectorParent). Created through com::createInstance (plain or
// aggregated); apartment model.
class CMMProtocolScript : public CMMDriverLib::CCNCProtocolImpl,
                          public ISupportErrorInfo,
                          public IProvideClassInfo2,
                          public IObjectSafety,
                          public _IScriptEngineCallback {
public:
    // Records the creating thread; builds the base and the command list.
    CMMProtocolScript();
    ~CMMProtocolScript() override;

    // The base's FinalConstruct, then the driver's extension commands
    // (none yet); anything but S_OK ends the creation.
    HRESULT FinalConstruct();
    void FinalRelease();

    HRESULT internalQueryInterface(REFIID iid, void** ppv);

    // ISupportErrorInfo: S_OK for ICMMProtocol only.
    HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;
    // IProvideClassInfo2: class CMMProtocolScript of the driver's library;
    // the default source is _ICMMProtocolEvents.
    HRESULT GetClassInfo(ITypeInfo** ppTI) override;
    HRESULT GetGUID(DWORD dwGuidKind, GUID* pGUID) override;
    // IObjectSafety
    HRESULT GetInterfaceSafetyOptions(REFIID riid, DWORD* supported, DWORD* enabled) override;
    HRESULT SetInterfaceSafetyOptions(REFIID riid, DWORD mask, DWORD enabled) override;
    // _IScriptEngineCallback: S_FALSE while no link for it is set.
    HRESULT ProbeDatabaseHasChanged() override;

    // The members of ICMMProtocol the driver provides itself: as the base's
    // for now.
    HRESULT get_Configurator(ICMMProtocolConfigurator** pVal) override;
    HRESULT StartTransaction() override;
    HRESULT StopTransaction() override;
    HRESULT ForceCurrentPositionUpdate() override;
    HRESULT get_UIExtensionCommands(ICMMUIExtensionCommands** pVal) override;

    // The management object the script engine is handed.
    ICMMProtocolScriptManagement* management() { return &_management; }
    std::thread::id creatingThread() const { return _creatingThread; }
    CMMDriverLib::CUIExtensionCommands& uiExtensionCommandList() { return _commands; }

private:
    // Part of the protocol object: its reference count is the protocol's.
    class Management final : public ICMMProtocolScriptManagement {
    public:
        explicit Management(CMMProtocolScript& owner) : _owner(owner) {}
        HRESULT QueryInterface(REFIID iid, void** ppv) override;
        ULONG AddRef() override;
        ULONG Release() override;
        HRESULT GetProtocol(IUnknown** ppProtocol) override;
        HRESULT CreateObject(BSTR progId, REFIID riid, void** ppv) override
        {
            return CMMDriverLib::createObjectByProgId(progId, riid, ppv);
        }
        HRESULT ProbeHeadArrangementChanged() override { return S_OK; }
        HRESULT GetProtocolStatus(CMMDriverLib::CThreadSafeCMMProtocolStatus** ppStatus) override;

    private:
        CMMProtocolScript& _owner;
    };

    std::thread::id _creatingThread;
    CMMDriverLib::CUIExtensionCommands _commands;
    com::SafetyOptions _safety;
    Management _management;
};

}  // namespace scriptbridge
