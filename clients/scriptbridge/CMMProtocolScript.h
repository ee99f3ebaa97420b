#pragma once

#include <memory>
#include <string>
#include <thread>

#include "clients/scriptbridge/EngineApartment.h"
#include "clients/scriptbridge/ScriptBridgeTypes.h"
#include "clients/scriptbridge/ScriptManagement.h"
#include "platform/cmmdriver/ConnectorChild.h"
#include "platform/cmmdriver/ProtocolImpl.h"
#include "platform/cmmdriver/UIExtensionCommands.h"

namespace scriptbridge {

class CMMProtocolScript;
class CScriptProtocolAdaptor;

com::TypeInfoHolder& scriptConfiguratorTypeInfo();  // ICMMProtocolScriptConfigurator, the driver's library
com::TypeInfoHolder& uiCommandsTypeInfo();          // ICMMUIExtensionCommands, the framework's library
com::TypeInfoHolder& uiCommandTypeInfo();           // ICMMUIExtensionCommand, the framework's library

// The protocol's script configurator, a member of the protocol: its
// AddRef and Release are the protocol's. Interfaces: IUnknown, IDispatch,
// ICMMProtocolConfigurator, ICMMProtocolScriptConfigurator.
class CProtocolScriptConfigurator final
    : public com::DispatchImpl<ICMMProtocolScriptConfigurator, &scriptConfiguratorTypeInfo> {
public:
    explicit CProtocolScriptConfigurator(CMMProtocolScript& owner);
    ~CProtocolScriptConfigurator();
    CProtocolScriptConfigurator(const CProtocolScriptConfigurator&) = delete;
    CProtocolScriptConfigurator& operator=(const CProtocolScriptConfigurator&) = delete;

    HRESULT QueryInterface(REFIID iid, void** ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;

    // ICMMProtocolConfigurator: Configure asks the script for its parameter
    // dialog; CMMProtocol is the owning protocol (put: E_NOTIMPL).
    HRESULT Configure() override;
    HRESULT get_CMMProtocol(ICMMProtocol** pVal) override;
    HRESULT put_CMMProtocol(ICMMProtocol* newVal) override;
    // A copy of the name (a null out pointer: nothing, S_OK).
    HRESULT get_ScriptFilename(BSTR* pVal) override;
    // Loads a new script: E_INVALIDARG (nothing changed) for a null name or
    // one of no file; the very string held: S_OK at once; while the
    // protocol waits on a call into its engine, RPC_E_CALL_REJECTED (nothing
    // changed). Otherwise the running engine goes, the name is kept, the
    // file's meta lines set the protocol-script flag (a file that does not
    // read: 0) and a protocol script starts at once; S_OK.
    HRESULT put_ScriptFilename(BSTR newVal) override;

    // The framework's reference and text (outside the COM interface).
    virtual HRESULT SetReference(IUnknown* reference);
    virtual HRESULT GetReference(IUnknown** reference);
    virtual HRESULT SetText(const OLECHAR* text);
    virtual HRESULT GetText(BSTR* text);

    // 1 for a protocol script (version 3), 0 for the older scripts.
    LONG protocolScriptFlag() const { return _protocolScript; }
    std::string fileName() const { return com::fromBstr(_fileName); }
    // Frees the texts and the reference (the protocol's end).
    void clear();

    // A meta line declaring a protocol script: its first token is "<", its
    // second "protocolscript" in any case.
    static bool ParseProtocolScriptMetaLine(const std::string& line);
    // The flag a script file gives (0 when it does not read).
    static LONG protocolScriptFlagOf(const std::string& path);

private:
    CMMProtocolScript& _owner;
    BSTR _fileName;
    LONG _protocolScript = 1;
    IUnknown* _reference = nullptr;
    BSTR _text = nullptr;
};

// One command of the protocol in the host's menus, a member of the
// protocol's command list: its AddRef and Release are the protocol's.
class CScriptUICommand final : public CMMDriverLib::CUIExtensionCommandImpl,
                               public com::DispatchImpl<ICMMUIExtensionCommand, &uiCommandTypeInfo> {
public:
    CScriptUICommand(CMMProtocolScript& protocol, UINT id, const std::string& text);

    HRESULT QueryInterface(REFIID iid, void** ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;

    // The protocol's action for the id; S_OK.
    HRESULT Execute() override;
    HRESULT get_Text(BSTR* pVal) override;
    HRESULT get_ToolTipText(BSTR* pVal) override;
    HRESULT get_Enabled(VARIANT_BOOL* pVal) override;
    HRESULT get_Checked(VARIANT_BOOL* pVal) override;

    UINT id() const { return _id; }

private:
    CMMProtocolScript& _protocol;
    UINT _id;
};

// The protocol's commands in creation order, a member of the protocol.
// Item takes a 1-based index: below 1 the first command, above the count
// E_FAIL.
class CScriptUICommands final : public CMMDriverLib::CUIExtensionCommands,
                                public com::DispatchImpl<ICMMUIExtensionCommands, &uiCommandsTypeInfo> {
public:
    explicit CScriptUICommands(CMMProtocolScript& protocol) : _protocol(protocol) {}

    HRESULT QueryInterface(REFIID iid, void** ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT get_Count(LONG* pVal) override;
    HRESULT get_Item(LONG index, ICMMUIExtensionCommand** pVal) override;

    // The command of `id`, or null.
    CScriptUICommand* command(UINT id) const;

private:
    CMMProtocolScript& _protocol;
};

// The protocol object the host's framework creates and drives. Interfaces
// in lookup order: ISupportErrorInfo, IProvideClassInfo, IProvideClassInfo2,
// IObjectSafety, _IScriptEngineCallback, its connector-child link
// (IConnectorChild), then the framework base's (ICMMProtocol with
// IDispatch, IConnectionPointContainer, _IConnectorParent). Created through com::createInstance (plain or
// aggregated); apartment model. Every framework event goes to the protocol
// script that an engine runs on a thread of its own, through the adaptor
// of the script's version.
class CMMProtocolScript : public CMMDriverLib::CCNCProtocolImpl,
                          public ISupportErrorInfo,
                          public IProvideClassInfo2,
                          public IObjectSafety,
                          public _IScriptEngineCallback {
public:
    static constexpr UINT kRestartCommand = 200;
    static constexpr UINT kInformationCommand = 201;

    // Records the creating thread; builds the base, the configurator, the
    // command list and the connector handed to the engines.
    CMMProtocolScript();
    ~CMMProtocolScript() override;

    // The base's FinalConstruct, then the commands 200 and 201 (texts from
    // the string table; the restart command disabled); anything but S_OK
    // ends the creation.
    HRESULT FinalConstruct();
    // Disconnects, shuts the engine down, lets the base go, then the
    // adaptor and the engine; waits for the engine's thread to end.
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
    // _IScriptEngineCallback: with a probe database installed, installs the
    // protocol's again (S_OK); else S_FALSE.
    HRESULT ProbeDatabaseHasChanged() override;

    // ICMMProtocol: the configurator and the command list; transactions
    // (the base first: its failure is returned without a script call) and
    // the position update reach the script and answer S_OK.
    HRESULT get_Configurator(ICMMProtocolConfigurator** pVal) override;
    HRESULT StartTransaction() override;
    HRESULT StopTransaction() override;
    HRESULT ForceCurrentPositionUpdate() override;
    HRESULT get_UIExtensionCommands(ICMMUIExtensionCommands** pVal) override;

    // The framework's hooks. Connecting starts the engine and asks the
    // script ("Cannot establish a connection" as DISP_E_EXCEPTION when it
    // refuses); disconnecting tells the script, stops an older script's
    // engine and ends the calibration mode.
    HRESULT DoConnect(BOOL connect) override;
    // Moves: ActionDenied without a script call while BUSY or
    // UNINITIALIZED; else BUSY for the script call and its answer as the
    // action status (ScriptResultToStatus); S_OK.
    HRESULT LockVerified_Home(status* result) override;
    HRESULT LockVerified_RapidMoveTo(double x, double y, double z, status* result) override;
    HRESULT LockVerified_MeasureTo(double x, double y, double z, double i, double j, double k,
                                   status* result) override;
    HRESULT LockVerified_SafeMoveTo(double x, double y, double z, status* result) override;
    HRESULT LockVerified_TouchPoint(double x, double y, double z, status* result) override;
    // `count` points: the script gets one array of 3 x count doubles. An
    // array that cannot be made: ActionDenied, the error text,
    // DISP_E_EXCEPTION, and the CNC status back to WAITING_FOR_COMMAND.
    HRESULT LockVerified_MultiMoveTo(const double* points, LONG count, status* result) override;
    HRESULT CancelCNCAction() override;
    void OnProbeTipChanged(IDispatch* oldTip, IDispatch* newTip) override;
    void OnCNCControllingLockChanged(BOOL locked) override;
    void OnManualModeChanged(BOOL manual) override;
    void OnCMMParameterChanged(ICMMParameter* parameter) override;
    // The script may change `*accept` through its answer argument (a
    // boolean, -1 or 0; an answer that is no boolean leaves it).
    void OnCMMParameterChangeRequested(ICMMParameter* parameter, VARIANT newValue, BOOL* accept) override;
    HRESULT QueryProbeHeadProtocol(IIndexableProbeHeadProtocol** ppHead) override;
    // The script's custom probe database, else the standard one; S_FALSE
    // without a running engine.
    HRESULT InstallProbeDatabase() override;

    // Connecting and disconnecting run with the protocol kept alive (the
    // base's own part follows the hook).
    HRESULT put_Connected(VARIANT_BOOL newVal) override;

    // Starts the script, creating its engine (and adaptor) when there is
    // none; a failed run answers DISP_E_EXCEPTION with the error text and
    // keeps the engine.
    HRESULT StartScriptEngine();
    // Adaptor, engine (after Shutdown) and its thread go; the restart
    // command is disabled. RPC_E_CALL_REJECTED, nothing done, while the
    // protocol waits on a call into the engine.
    HRESULT TearDownEngine();
    // The configurator's Configure.
    HRESULT Configure();
    // A command's Execute. The restart is skipped while the protocol waits
    // on a call into the engine.
    HRESULT ExecuteCommand(UINT id);

    // Keeps the protocol alive for the scope of a host call (a reference of
    // its own, none once its release has begun); with `engineCall` the
    // protocol counts as waiting on its engine meanwhile. Every wait on the
    // engine dispatches the thread's messages, so the host can call in (or
    // release the protocol) from inside it.
    class CallScope {
    public:
        explicit CallScope(CMMProtocolScript& protocol, bool engineCall = true);
        // The reference goes last: it may end the protocol.
        ~CallScope();
        CallScope(const CallScope&) = delete;
        CallScope& operator=(const CallScope&) = delete;

    private:
        CMMProtocolScript& _protocol;
        IUnknown* _self;
        bool _engineCall;
    };
    // Whether a call into the engine is under way.
    bool InEngineCall() const { return _engineCalls > 0; }
    // The script's answer to a move as the action status (`name` for the
    // debugger output); sets the CNC status as the rules say.
    void ScriptResultToStatus(const char* name, HRESULT outcome, VARIANT* result, status* out);

    // The connector the script engine is handed.
    ICMMProtocolScriptManagement* management();
    std::thread::id creatingThread() const { return _creatingThread; }
    CMMDriverLib::CUIExtensionCommands& uiExtensionCommandList() { return _commands; }
    CProtocolScriptConfigurator& configurator() { return _configurator; }
    // The engine (a proxy of its thread's object) and its thread, or none.
    _IScriptEngine* engine() const { return _engine; }
    win::DWORD engineThreadId() const { return _engineThread ? _engineThread->id() : 0; }
    CScriptProtocolAdaptor* adaptor() const { return _adaptor.get(); }
    CMMDriverLib::CConnectorChild& connectorChild() { return _connectorChild; }

private:
    // The framework's connector for this protocol, handed to the engines and
    // kept by the protocol's status; callable from any thread. Its count is
    // its own (the engine holding it keeps no protocol alive); after the
    // protocol's end it answers E_UNEXPECTED.
    class Connector;

    template <class Move>
    HRESULT verifiedMove(const char* name, status* result, bool modal, Move move, const char* leaving = nullptr);
    void setRestartEnabled(bool enabled);

    std::thread::id _creatingThread;
    // The creating thread and the framework's parent connector, as the
    // engines' probe databases have them.
    CMMDriverLib::CConnectorChild _connectorChild;
    int _engineCalls = 0;
    bool _releasing = false;
    _IScriptEngine* _engine = nullptr;
    std::unique_ptr<CEngineThread> _engineThread;
    // The installed database is the engine's own: it holds the engine.
    bool _customDatabase = false;
    std::unique_ptr<CScriptProtocolAdaptor> _adaptor;
    CProtocolScriptConfigurator _configurator;
    CScriptUICommands _commands;
    com::SafetyOptions _safety;
    Connector* _connector;
};

}  // namespace scriptbridge
