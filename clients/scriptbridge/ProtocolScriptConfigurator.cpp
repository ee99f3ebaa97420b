// The protocol's configurator and its user-interface commands.

#include <filesystem>
#include <system_error>

#include "clients/scriptbridge/CMMProtocolScript.h"
#include "clients/scriptbridge/ScriptBridgeApp.h"
#include "platform/script/ScriptEngineImpl.h"

namespace scriptbridge {

// Built on the first call, so its use does not depend on the order of static initialisation across
// files. The interface is looked up in version 1.0 of the bridge's own type library.
com::TypeInfoHolder& scriptConfiguratorTypeInfo()
{
    static com::TypeInfoHolder h(LIBID_ScriptBridgeLib, 1, 0, IID_ICMMProtocolScriptConfigurator);
    return h;
}

// The two command interfaces are described in the driver library's type library, not in the
// bridge's.
com::TypeInfoHolder& uiCommandsTypeInfo()
{
    static com::TypeInfoHolder h(LIBID_CMMDriverLib, 1, 0, IID_ICMMUIExtensionCommands);
    return h;
}

com::TypeInfoHolder& uiCommandTypeInfo()
{
    static com::TypeInfoHolder h(LIBID_CMMDriverLib, 1, 0, IID_ICMMUIExtensionCommand);
    return h;
}

namespace {

// Copies by the stored length, so embedded null characters survive. The caller owns the copy.
BSTR copyOf(BSTR text) { return SysAllocStringLen(text, SysStringLen(text)); }

// VARIANT_TRUE is -1, not 1, so a C++ bool has to be translated rather than cast.
HRESULT boolOut(bool value, VARIANT_BOOL* out)
{
    if (!out) return E_POINTER;
    *out = value ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT textOut(const std::string& text, BSTR* out)
{
    if (!out) return E_POINTER;
    *out = com::toBstr(text);
    return S_OK;
}

}  // namespace

// ---- CProtocolScriptConfigurator ----

CProtocolScriptConfigurator::CProtocolScriptConfigurator(CMMProtocolScript& owner)
    : _owner(owner), _fileName(SysAllocString(u""))
{
}

CProtocolScriptConfigurator::~CProtocolScriptConfigurator() { clear(); }

// Each field is nulled after its release, so a second call does nothing: SysFreeString accepts
// null.
void CProtocolScriptConfigurator::clear()
{
    SysFreeString(_fileName);
    _fileName = nullptr;
    SysFreeString(_text);
    _text = nullptr;
    if (_reference) _reference->Release();
    _reference = nullptr;
}

HRESULT CProtocolScriptConfigurator::QueryInterface(REFIID iid, void** ppv)
{
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    // The four interfaces form one inheritance chain, so a single pointer serves them all.
    if (iid != IID_IUnknown && iid != IID_IDispatch && iid != IID_ICMMProtocolConfigurator &&
        iid != IID_ICMMProtocolScriptConfigurator)
        return E_NOINTERFACE;
    *ppv = static_cast<ICMMProtocolScriptConfigurator*>(this);
    AddRef();
    return S_OK;
}

// References are counted on the owner's controlling unknown: a client that holds only the
// configurator keeps the whole protocol object alive, and the configurator has no count of its
// own.
ULONG CProtocolScriptConfigurator::AddRef() { return _owner.GetControllingUnknown()->AddRef(); }

ULONG CProtocolScriptConfigurator::Release() { return _owner.GetControllingUnknown()->Release(); }

HRESULT CProtocolScriptConfigurator::Configure() { return _owner.Configure(); }

HRESULT CProtocolScriptConfigurator::get_CMMProtocol(ICMMProtocol** pVal)
{
    if (!pVal) return E_POINTER;
    // The pointer comes from QueryInterface and so carries a reference that the caller must
    // release.
    return _owner.GetControllingUnknown()->QueryInterface(IID_ICMMProtocol, reinterpret_cast<void**>(pVal));
}

HRESULT CProtocolScriptConfigurator::put_CMMProtocol(ICMMProtocol*) { return E_NOTIMPL; }

HRESULT CProtocolScriptConfigurator::get_ScriptFilename(BSTR* pVal)
{
    if (pVal) *pVal = copyOf(_fileName);
    return S_OK;
}

// Switches to another script file: checks the name, copies it, takes down the running engine, then
// stores the name and starts an engine if the file declares itself a protocol script. Each failure
// return comes before the stored name is touched.
HRESULT CProtocolScriptConfigurator::put_ScriptFilename(BSTR newVal)
{
    ManageModuleState state;
    if (!newVal) return E_INVALIDARG;
    // Compares pointers, not text: an equal name in another string goes through the full reload.
    if (newVal == _fileName) return S_OK;
    // File names are in the 8-bit code page, UTF-8 here.
    const std::string path = com::fromBstr(newVal);
    std::error_code error;
    // The overload with an error code does not throw; a path that cannot be examined counts as
    // missing.
    if (path.empty() || !std::filesystem::exists(path, error)) return E_INVALIDARG;
    // Copied before the teardown, so running out of memory leaves the old engine and name in
    // place.
    BSTR name = copyOf(newVal);
    if (!name) return E_OUTOFMEMORY;
    CMMProtocolScript::CallScope alive(_owner, false);
    // The teardown can be refused; the old name then stays, and the unused copy is freed here.
    const HRESULT refused = _owner.TearDownEngine();
    if (FAILED(refused)) {
        SysFreeString(name);
        return refused;
    }
    SysFreeString(_fileName);
    _fileName = name;
    // Must precede the start below, which depends on it. With flag 0 the new name is kept, but no
    // engine is started.
    _protocolScript = protocolScriptFlagOf(path);
    if (_protocolScript == 1) _owner.StartScriptEngine();
    return S_OK;
}

// Reads the file line by line and stops at the first meta line that names a protocol script. A
// file that does not load gives 0, the same as one without such a line.
LONG CProtocolScriptConfigurator::protocolScriptFlagOf(const std::string& path)
{
    std::string text;
    if (!script::ScriptEngineImpl::LoadScriptFromFile(path, text)) return 0;
    script::TextCursor at;
    std::string line;
    for (bool more = script::ScriptEngineImpl::GetFirstLine(text, at, line); more;
         more = script::ScriptEngineImpl::GetNextLine(text, at, line)) {
        if (script::ScriptEngineImpl::IsMetaLine(line) && ParseProtocolScriptMetaLine(line)) return 1;
    }
    return 0;
}

// Looks at the first two tokens only. "<" followed by "ProtocolScript" in any letter case matches;
// "protocolscripts" fails on its length, 15 against 14, and whatever follows the second token is
// ignored.
bool CProtocolScriptConfigurator::ParseProtocolScriptMetaLine(const std::string& line)
{
    script::TextCursor at;
    std::string first, second;
    if (!script::ScriptEngineImpl::GetFirstToken(line, at, first) || first != "<") return false;
    if (!script::ScriptEngineImpl::GetNextToken(line, at, second)) return false;
    static const std::string kWord = "protocolscript";
    if (second.size() != kWord.size()) return false;
    // The cast matters because tolower is undefined for negative char values. The word compared
    // with must stay in lower case.
    for (std::size_t k = 0; k < kWord.size(); ++k)
        if (std::tolower(static_cast<unsigned char>(second[k])) != kWord[k]) return false;
    return true;
}

HRESULT CProtocolScriptConfigurator::SetReference(IUnknown* reference)
{
    // The new reference is taken before the old one is released: setting the object already held
    // could otherwise destroy it in between.
    if (reference) reference->AddRef();
    if (_reference) _reference->Release();
    _reference = reference;
    return S_OK;
}

HRESULT CProtocolScriptConfigurator::GetReference(IUnknown** reference)
{
    // With nothing stored the caller gets null and S_OK; otherwise it gets a reference of its own
    // to release.
    if (!reference) return E_POINTER;
    *reference = _reference;
    if (_reference) _reference->AddRef();
    return S_OK;
}

HRESULT CProtocolScriptConfigurator::SetText(const OLECHAR* text)
{
    SysFreeString(_text);
    // Null removes the text. Other text is copied up to its first null character.
    _text = text ? SysAllocString(text) : nullptr;
    return S_OK;
}

HRESULT CProtocolScriptConfigurator::GetText(BSTR* text)
{
    if (!text) return E_POINTER;
    *text = copyOf(_text);
    // A null copy means lack of memory only if there was text to copy.
    if (_text && !*text) return E_OUTOFMEMORY;
    return S_OK;
}

// ---- CScriptUICommand ----

CScriptUICommand::CScriptUICommand(CMMProtocolScript& protocol, UINT id, const std::string& text)
    : _protocol(protocol), _id(id)
{
    SetText(text);
}

HRESULT CScriptUICommand::QueryInterface(REFIID iid, void** ppv)
{
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (iid != IID_IUnknown && iid != IID_IDispatch && iid != IID_ICMMUIExtensionCommand) return E_NOINTERFACE;
    *ppv = static_cast<ICMMUIExtensionCommand*>(this);
    AddRef();
    return S_OK;
}

// Like the configurator, a command lives and dies with its protocol, so a client's reference to it
// holds the protocol.
ULONG CScriptUICommand::AddRef() { return _protocol.GetControllingUnknown()->AddRef(); }

ULONG CScriptUICommand::Release() { return _protocol.GetControllingUnknown()->Release(); }

// The command holds no action of its own: the protocol decides by the id what to run.
HRESULT CScriptUICommand::Execute() { return _protocol.ExecuteCommand(_id); }

HRESULT CScriptUICommand::get_Text(BSTR* pVal) { return textOut(GetText(), pVal); }

HRESULT CScriptUICommand::get_ToolTipText(BSTR* pVal) { return textOut(GetToolTipText(), pVal); }

HRESULT CScriptUICommand::get_Enabled(VARIANT_BOOL* pVal) { return boolOut(GetEnabled(), pVal); }

HRESULT CScriptUICommand::get_Checked(VARIANT_BOOL* pVal) { return boolOut(GetChecked(), pVal); }

// ---- CScriptUICommands ----

HRESULT CScriptUICommands::QueryInterface(REFIID iid, void** ppv)
{
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (iid != IID_IUnknown && iid != IID_IDispatch && iid != IID_ICMMUIExtensionCommands) return E_NOINTERFACE;
    *ppv = static_cast<ICMMUIExtensionCommands*>(this);
    AddRef();
    return S_OK;
}

ULONG CScriptUICommands::AddRef() { return _protocol.GetControllingUnknown()->AddRef(); }

ULONG CScriptUICommands::Release() { return _protocol.GetControllingUnknown()->Release(); }

HRESULT CScriptUICommands::get_Count(LONG* pVal)
{
    if (!pVal) return E_POINTER;
    *pVal = static_cast<LONG>(CommandCount());
    return S_OK;
}

HRESULT CScriptUICommands::get_Item(LONG index, ICMMUIExtensionCommand** pVal)
{
    if (!pVal) return E_POINTER;
    *pVal = nullptr;
    // Indexes start at 1, and anything lower means the first command. The clamp must come before
    // the comparison, where a negative number would turn into a huge size_t. With three commands,
    // 0 and 1 give the first, 3 the last and 4 E_FAIL; an empty list always gives E_FAIL.
    if (index < 1) index = 1;
    if (static_cast<size_t>(index) > CommandCount()) return E_FAIL;
    // The cast relies on the list holding CScriptUICommand objects only.
    auto* command = static_cast<CScriptUICommand*>(Command(static_cast<size_t>(index - 1)));
    return command->QueryInterface(IID_ICMMUIExtensionCommand, reinterpret_cast<void**>(pVal));
}

// Searches in list order and returns the first match, or null. No reference is added, so the
// pointer is for use inside the protocol.
CScriptUICommand* CScriptUICommands::command(UINT id) const
{
    for (size_t k = 0; k < CommandCount(); ++k) {
        auto* c = static_cast<CScriptUICommand*>(Command(k));
        if (c->id() == id) return c;
    }
    return nullptr;
}

}  // namespace scriptbridge
