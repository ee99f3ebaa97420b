/*
 * Implements COM helper objects for scripts (text matching and splitting, a TCP client, a device
 * class without operations) and registers them in the process. Script calls arrive through a
 * shared IDispatch template, which looks up the interface's type information in a process-wide
 * cache and lets it call the C++ method. Failures a script can expect, such as a refused
 * connection or a bad pattern, come back as a false result with S_OK, while error HRESULTs are
 * kept for null result pointers, lack of memory and the like. Registration pairs a class object
 * with ProgID keys, both driven by one class table.
 */
#include "platform/cmmdriver/Toolbox.h"

#include <algorithm>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

#include <log4cplus/loggingmacros.h>

#include "platform/cmmdriver/CmmDriverLogger.h"
#include "platform/cmmdriver/HostTimer.h"
#include "platform/com/Guid.h"
#include "platform/com/ObjBase.h"
#include "platform/com/OleAuto.h"

namespace CMMDriverLib {

namespace {

// Built on first use; the static's initializer runs once even with several threads. A failure is
// remembered as null and not tried again.
ITypeLib* toolboxLibrary()
{
    static ITypeLib* lib = [] {
        ITypeLib* l = nullptr;
        if (FAILED(com::createTypeLib(PWIToolbox_Library(), &l))) return static_cast<ITypeLib*>(nullptr);
        return l;
    }();
    return lib;
}

// Returns a borrowed pointer: the reference belongs to the cache, so whoever passes it on must
// AddRef it.
ITypeInfo* toolboxTypeInfo(REFIID iid)
{
    static std::mutex m;
    // Kept, with their references, for the life of the process: objects use
    // them up to its very end.
    static auto* infos = new std::vector<std::pair<IID, ITypeInfo*>>;
    // Held over lookup and insertion, so two threads asking for the same interface first cannot
    // both add it.
    std::lock_guard<std::mutex> lock(m);
    for (auto& [i, info] : *infos)
        if (i == iid) return info;
    ITypeInfo* info = nullptr;
    if (toolboxLibrary()) toolboxLibrary()->GetTypeInfoOfGuid(iid, &info);
    // Stored whatever the lookup gave, so an interface without a description keeps answering null.
    infos->emplace_back(iid, info);
    return info;
}

// Has no general definition: using ToolboxDispatch with an interface that lacks a specialization
// below fails at link time.
template <class I>
const IID& iidOf();
template <>
const IID& iidOf<IStringTools>() { return IID_IStringTools; }
template <>
const IID& iidOf<ICommDevice>() { return IID_ICommDevice; }
template <>
const IID& iidOf<ITCPIPSocket>() { return IID_ITCPIPSocket; }

com::ModuleLock& toolboxModule()
{
    static com::ModuleLock lock;
    return lock;
}

}  // namespace

// Answers 0 when the description is missing, in line with GetTypeInfo, which then refuses index 0
// as well.
template <class I>
HRESULT ToolboxDispatch<I>::GetTypeInfoCount(UINT* pctinfo)
{
    if (!pctinfo) return E_POINTER;
    *pctinfo = toolboxTypeInfo(iidOf<I>()) ? 1 : 0;
    return S_OK;
}

template <class I>
HRESULT ToolboxDispatch<I>::GetTypeInfo(UINT iTInfo, LCID, ITypeInfo** ppTInfo)
{
    if (!ppTInfo) return E_POINTER;
    *ppTInfo = nullptr;
    ITypeInfo* info = toolboxTypeInfo(iidOf<I>());
    if (iTInfo != 0 || !info) return DISP_E_BADINDEX;
    // The caller gets a reference of its own; the cached one has to stay.
    info->AddRef();
    *ppTInfo = info;
    return S_OK;
}

template <class I>
HRESULT ToolboxDispatch<I>::GetIDsOfNames(REFIID, OLECHAR** names, UINT count, LCID, DISPID* ids)
{
    ITypeInfo* info = toolboxTypeInfo(iidOf<I>());
    if (!info) return E_UNEXPECTED;
    return info->GetIDsOfNames(names, count, ids);
}

template <class I>
HRESULT ToolboxDispatch<I>::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO* excepInfo, UINT* argErr)
{
    ITypeInfo* info = toolboxTypeInfo(iidOf<I>());
    if (!info) return E_UNEXPECTED;
    // The type information calls through the interface's vtable, so it needs the pointer as I, not
    // as the dispatch class.
    return info->Invoke(static_cast<I*>(this), id, flags, params, result, excepInfo, argErr);
}

// The template's bodies exist only in this source, so each interface used elsewhere must be
// instantiated here.
template class ToolboxDispatch<IStringTools>;
template class ToolboxDispatch<ICommDevice>;
template class ToolboxDispatch<ITCPIPSocket>;

HRESULT CStringTools::internalQueryInterface(REFIID iid, void** ppv)
{
    // IUnknown and IDispatch get the same pointer as the own interface, which keeps the object's
    // COM identity unique.
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IStringTools)
        return answer(static_cast<IStringTools*>(this), ppv);
    return E_NOINTERFACE;
}

namespace {

// A BSTR's UTF-16 units, one a character.
std::wstring unitsOf(BSTR text)
{
    // The stored length is used, so embedded null characters stay in the text. A null BSTR gives
    // an empty range.
    const UINT n = text ? SysStringLen(text) : 0;
    return std::wstring(text, text + n);
}

// The out VARIANT to write: a reference's target, or null.
VARIANT* outTarget(VARIANT* v)
{
    if (v && v->vt == (VT_BYREF | VT_VARIANT)) return v->pvarVal;
    return v;
}

void setOut(VARIANT* v, LONG value)
{
    if (!(v = outTarget(v))) return;
    // Frees what the variable held; overwriting it directly would leak an old string or array.
    VariantClear(v);
    v->vt = VT_I4;
    v->lVal = value;
}

void setOut(VARIANT* v, const std::string& text)
{
    if (!(v = outTarget(v))) return;
    VariantClear(v);
    v->vt = VT_BSTR;
    v->bstrVal = com::toBstr(text);
}

// Whether `pattern` matches `text` (whole or some part), with the first
// match's place; false for a pattern that does not compile.
bool findMatch(BSTR pattern, BSTR text, bool whole, LONG& start, LONG& length)
{
    // Set first, so that no match and a thrown error both leave -1 and 0.
    start = -1;
    length = 0;
    // Covers matching as well as compiling, because the regex library may also throw when a match
    // becomes too complex.
    try {
        const std::wregex re(unitsOf(pattern), std::regex::ECMAScript);
        const std::wstring units = unitsOf(text);
        std::wsmatch found;
        const bool matched = whole ? std::regex_match(units, found, re) : std::regex_search(units, found, re);
        if (!matched) return false;
        // Group 0 is the whole match: searching "b+" in "abbc" gives start 1 and length 2. An
        // empty match is still a match, so only start -1 tells that nothing was found.
        start = static_cast<LONG>(found.position(0));
        length = static_cast<LONG>(found.length(0));
        return true;
    } catch (const std::regex_error& e) {
        LOG4CPLUS_DEBUG(logger(), "string tools: pattern refused: " << e.what());
        return false;
    }
}

// Shared by the four match methods; those without positions pass null for start and len. Matching
// ends before the outputs are cleared, so a script may pass the same variable as text and as
// output.
HRESULT answerMatch(BSTR pattern, BSTR text, bool whole, VARIANT* start, VARIANT* len, VARIANT_BOOL* retVal)
{
    if (!retVal) return E_POINTER;
    LONG at = -1, length = 0;
    *retVal = findMatch(pattern, text, whole, at, length) ? VARIANT_TRUE : VARIANT_FALSE;
    setOut(start, at);
    setOut(len, length);
    return S_OK;
}

}  // namespace

HRESULT CStringTools::SplitString(BSTR what, BSTR splitItem, VARIANT* resArray, int* retVal)
{
    if (!retVal) return E_POINTER;
    // Both inputs are copied before the output is touched, since clearing it could free them when
    // the script reuses a variable.
    const std::wstring text = unitsOf(what);
    const std::wstring separator = unitsOf(splitItem);
    std::vector<std::wstring> parts;
    if (!text.empty()) {
        std::size_t from = 0;
        for (;;) {
            // An empty separator would be found at every position without advancing, so it counts
            // as not found and the whole text becomes one part.
            const std::size_t at = separator.empty() ? std::wstring::npos : text.find(separator, from);
            parts.push_back(text.substr(from, at == std::wstring::npos ? std::wstring::npos : at - from));
            if (at == std::wstring::npos) break;
            // May equal the text's length: "a," at "," gives "a", then from is 2, where substr
            // yields a last, empty part.
            from = at + separator.size();
        }
    }
    SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(parts.size()));
    if (!array) return E_OUTOFMEMORY;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        VARIANT part;
        part.vt = VT_BSTR;
        // Narrows each wchar_t back to a 16-bit unit. Nothing is lost, as unitsOf put one unit in
        // each.
        const std::u16string units(parts[i].begin(), parts[i].end());
        part.bstrVal = SysAllocStringLen(units.data(), static_cast<UINT>(units.size()));
        LONG index = static_cast<LONG>(i);
        const HRESULT hr = SafeArrayPutElement(array, &index, &part);
        // The array stores its own copy of the element, so this one is freed whether or not the
        // put succeeded.
        VariantClear(&part);
        if (FAILED(hr)) {
            SafeArrayDestroy(array);
            return hr;
        }
    }
    // From here the script's variable owns the array. Without a target it is destroyed, and the
    // count is still returned.
    if (VARIANT* out = outTarget(resArray)) {
        VariantClear(out);
        out->vt = VT_ARRAY | VT_VARIANT;
        out->parray = array;
    } else {
        SafeArrayDestroy(array);
    }
    *retVal = static_cast<int>(parts.size());
    return S_OK;
}

HRESULT CStringTools::Match(BSTR pattern, BSTR stringToAnalyze, VARIANT_BOOL* retVal)
{
    return answerMatch(pattern, stringToAnalyze, true, nullptr, nullptr, retVal);
}

HRESULT CStringTools::MatchEx(BSTR pattern, BSTR stringToAnalyze, VARIANT* start, VARIANT* len,
                              VARIANT_BOOL* retVal)
{
    return answerMatch(pattern, stringToAnalyze, true, start, len, retVal);
}

HRESULT CStringTools::Search(BSTR pattern, BSTR stringToAnalyze, VARIANT_BOOL* retVal)
{
    return answerMatch(pattern, stringToAnalyze, false, nullptr, nullptr, retVal);
}

HRESULT CStringTools::SearchEx(BSTR pattern, BSTR stringToAnalyze, VARIANT* start, VARIANT* len,
                               VARIANT_BOOL* retVal)
{
    return answerMatch(pattern, stringToAnalyze, false, start, len, retVal);
}

HRESULT CStringTools::CheckPattern(BSTR pattern, VARIANT* errorMsg, VARIANT_BOOL* retVal)
{
    if (!retVal) return E_POINTER;
    try {
        // Compiled only for the exception it may throw. The syntax flag has to match the one in
        // findMatch, or a pattern accepted here could be refused there.
        const std::wregex re(unitsOf(pattern), std::regex::ECMAScript);
        *retVal = VARIANT_TRUE;
        setOut(errorMsg, std::string());
    } catch (const std::regex_error& e) {
        *retVal = VARIANT_FALSE;
        setOut(errorMsg, e.what());
    }
    return S_OK;
}

HRESULT CCommDevice::internalQueryInterface(REFIID iid, void** ppv)
{
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_ICommDevice)
        return answer(static_cast<ICommDevice*>(this), ppv);
    return E_NOINTERFACE;
}

// ---- the socket ----

CTCPIPSocket::CTCPIPSocket()
{
    win::WSADATA data;
    // Winsock counts startups per process, so each object pairs its own success with one
    // WSACleanup. After a failure Connect answers false.
    _started = win::WSAStartup(win::MAKEWORD(2, 2), &data) == 0;
}

CTCPIPSocket::~CTCPIPSocket()
{
    // Closes before the cleanup, while Winsock is still started for this object.
    Close();
    if (_started) win::WSACleanup();
}

HRESULT CTCPIPSocket::internalQueryInterface(REFIID iid, void** ppv)
{
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_ITCPIPSocket)
        return answer(static_cast<ITCPIPSocket*>(this), ppv);
    return E_NOINTERFACE;
}

// Beyond a null result pointer, each failure returns S_OK with the false set at the start. The
// earlier connection is closed even if the new arguments turn out to be unusable.
HRESULT CTCPIPSocket::Connect(BSTR host, LONG port, VARIANT_BOOL* connected)
{
    if (!connected) return E_POINTER;
    *connected = VARIANT_FALSE;
    Close();
    // The port must be checked before the cast to 16 bits below, which would turn 65537 into 1.
    if (!_started || port < 1 || port > 65535) return S_OK;
    const std::string name = com::fromBstr(host);
    win::SOCKADDR_IN address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    // Tries the text as a dotted address first; the name lookup runs only when that fails.
    address.sin_addr.s_addr = inet_addr(name.c_str());
    if (address.sin_addr.s_addr == INADDR_NONE) {
        win::HOSTENT* entry = win::gethostbyname(name.c_str());
        if (!entry || entry->h_addrtype != AF_INET || !entry->h_addr_list[0]) {
            LOG4CPLUS_INFO(logger(), "TCPIPSocket: " << name << " does not resolve");
            return S_OK;
        }
        // The entry belongs to Winsock and later lookups may overwrite it, so the address is
        // copied at once. The AF_INET check above ensures it has four bytes.
        std::copy_n(entry->h_addr_list[0], sizeof address.sin_addr, reinterpret_cast<char*>(&address.sin_addr));
    }
    win::SOCKET s = win::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == win::INVALID_SOCKET) return S_OK;
    if (win::connect(s, reinterpret_cast<win::SOCKADDR*>(&address), sizeof address) != 0) {
        LOG4CPLUS_INFO(logger(), "TCPIPSocket: " << name << ":" << port << " refused, error "
                                                  << win::WSAGetLastError());
        win::closesocket(s);
        return S_OK;
    }
    // Stored only after connect succeeded, so a valid _socket means that a connection was made.
    _socket = s;
    *connected = VARIANT_TRUE;
    return S_OK;
}

HRESULT CTCPIPSocket::Send(BSTR text, VARIANT_BOOL* sent)
{
    if (!sent) return E_POINTER;
    *sent = VARIANT_FALSE;
    if (_socket == win::INVALID_SOCKET) return S_OK;
    std::string bytes;
    // Converts the text before sending starts, so a character above 255 stops the call with no
    // byte sent.
    for (const OLECHAR* p = text; p && *p; ++p) {
        if (*p > 0xFF) return S_OK;
        bytes.push_back(static_cast<char>(*p));
    }
    std::size_t at = 0;
    // send may take only part of the data: if 6 of 10 bytes go, the next round sends the remaining
    // 4 from offset 6.
    while (at < bytes.size()) {
        const int n = win::send(_socket, bytes.data() + at, static_cast<int>(bytes.size() - at), 0);
        if (n <= 0) return S_OK;
        at += static_cast<std::size_t>(n);
    }
    *sent = VARIANT_TRUE;
    return S_OK;
}

HRESULT CTCPIPSocket::Receive(LONG timeout, BSTR* text)
{
    if (!text) return E_POINTER;
    *text = nullptr;
    std::u16string got;
    if (_socket != win::INVALID_SOCKET) {
        // A receive time-out of 0 means waiting without limit to Winsock, so values below 1 become
        // 1 ms.
        const win::DWORD ms = timeout < 1 ? 1 : static_cast<win::DWORD>(timeout);
        win::setsockopt(_socket, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&ms), sizeof ms);
        char buffer[65536];
        // Returns as soon as some bytes are there, so a long message may take several Receive
        // calls.
        const int n = win::recv(_socket, buffer, sizeof buffer, 0);
        if (n > 0) {
            // The cast to unsigned char prevents sign extension: byte 0xE9 becomes character
            // 0x00E9, not 0xFFE9.
            for (int i = 0; i < n; ++i) got.push_back(static_cast<unsigned char>(buffer[i]));
        } else if (n == 0) {
            Close();  // the peer has closed
        }
    }
    *text = SysAllocStringLen(got.data(), static_cast<UINT>(got.size()));
    return *text ? S_OK : E_OUTOFMEMORY;
}

HRESULT CTCPIPSocket::Close()
{
    if (_socket == win::INVALID_SOCKET) return S_OK;
    win::closesocket(_socket);
    // Marks the socket as closed, so the destructor or a second Close does not close a handle the
    // system may have reused.
    _socket = win::INVALID_SOCKET;
    return S_OK;
}

HRESULT createStringTools(IUnknown* outer, REFIID riid, void** ppv)
{
    return com::createInstance<CStringTools>(toolboxModule(), outer, riid, ppv);
}

HRESULT createCommDevice(IUnknown* outer, REFIID riid, void** ppv)
{
    return com::createInstance<CCommDevice>(toolboxModule(), outer, riid, ppv);
}

HRESULT createTCPIPSocket(IUnknown* outer, REFIID riid, void** ppv)
{
    return com::createInstance<CTCPIPSocket>(toolboxModule(), outer, riid, ppv);
}

// ---- registration ----

namespace {

struct ToolboxClass {
    const CLSID* clsid;
    const char* name;
    com::Creator creator;
};

// Registration and ProgID keys both read this table, so a class added here gets both.
const std::vector<ToolboxClass>& toolboxClasses()
{
    static const std::vector<ToolboxClass> classes = {
        {&CLSID_Timer, "Timer", &createHostTimer},
        {&CLSID_StringTools, "StringTools", &createStringTools},
        {&CLSID_CommDevice, "CommDevice", &createCommDevice},
        {&CLSID_TCPIPSocket, "TCPIPSocket", &createTCPIPSocket},
    };
    return classes;
}

// Builds two keys a class: for StringTools, "PWIToolbox.StringTools" with "StringTools Class", and
// its CLSID subkey with the class's GUID text.
com::RegistryScript progIdKeys()
{
    com::RegistryScript script;
    for (const ToolboxClass& c : toolboxClasses()) {
        const std::string progId = std::string("PWIToolbox.") + c.name;
        com::RegistryKey key;
        key.path = progId;
        key.hasDefault = true;
        key.defaultValue = std::string(c.name) + " Class";
        script.push_back(key);
        com::RegistryKey clsid;
        clsid.path = progId + "\\CLSID";
        clsid.hasDefault = true;
        clsid.defaultValue = com::guidText(*c.clsid);
        script.push_back(clsid);
    }
    return script;
}

// Guards g_cookies and is also held during the registry update, so registering and unregistering
// cannot interleave.
std::mutex g_registrationLock;
std::vector<DWORD> g_cookies;

}  // namespace

HRESULT RegisterToolboxClasses()
{
    std::lock_guard<std::mutex> lock(g_registrationLock);
    // With cookies present the class objects are left alone, and a repeated call only writes the
    // keys again.
    if (g_cookies.empty()) {
        for (const ToolboxClass& c : toolboxClasses()) {
            auto* factory = new com::ClassFactory(toolboxModule(), c.creator);
            factory->AddRef();
            DWORD cookie = 0;
            const HRESULT hr = CoRegisterClassObject(*c.clsid, factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                                                     &cookie);
            // COM holds its own reference after a successful registration. Dropping ours before
            // the check also frees the factory when registration failed.
            factory->Release();
            if (FAILED(hr)) return hr;
            g_cookies.push_back(cookie);
        }
    }
    return com::updateRegistry(progIdKeys(), true, {});
}

HRESULT UnregisterToolboxClasses()
{
    std::lock_guard<std::mutex> lock(g_registrationLock);
    for (DWORD cookie : g_cookies) CoRevokeClassObject(cookie);
    // Emptied so that a later RegisterToolboxClasses registers anew and a second call here revokes
    // nothing.
    g_cookies.clear();
    // Uses the same script as registration, so the keys removed are those that were written. Its
    // result is the one returned; those of the revocations are not looked at.
    return com::updateRegistry(progIdKeys(), false, {});
}

}  // namespace CMMDriverLib
