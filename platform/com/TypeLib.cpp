#include <dlfcn.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include "platform/com/ComLogger.h"
#include "platform/com/IdlLite.h"
#include "platform/com/OAIdl.h"
#include "platform/com/Registrar.h"
#include "platform/com/SimpleObject.h"
#include "platform/win/Module.h"

namespace com::tlb {

const Interface* Library::findInterface(const std::string& n) const
{
    for (const auto& i : interfaces)
        if (i.name == n) return &i;
    return nullptr;
}

const Interface* Library::findInterface(REFIID iid) const
{
    for (const auto& i : interfaces)
        if (i.iid == iid) return &i;
    return nullptr;
}

}  // namespace com::tlb

namespace com {

namespace {

bool sameNoCase(const std::u16string& a, const std::string& b)
{
    const std::u16string bb = toUtf16(b);
    if (a.size() != bb.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char16_t x = a[i], y = bb[i];
        if (x < 128) x = static_cast<char16_t>(std::tolower(x));
        if (y < 128) y = static_cast<char16_t>(std::tolower(y));
        if (x != y) return false;
    }
    return true;
}

void setBstr(BSTR* out, const std::string& text)
{
    if (out) *out = toBstr(text);
}

class TypeLibImpl;

// One type of a library: an interface, an enumeration or a class, by its
// index in the library's list (interfaces, then enumerations, then classes).
class TypeInfoImpl final : public SimpleObject<ITypeInfo> {
public:
    TypeInfoImpl(TypeLibImpl* lib, UINT index);
    ~TypeInfoImpl() override;

    HRESULT GetTypeAttr(TYPEATTR** ppTypeAttr) override;
    HRESULT GetFuncDesc(UINT index, FUNCDESC** ppFuncDesc) override;
    HRESULT GetVarDesc(UINT index, VARDESC** ppVarDesc) override;
    HRESULT GetDocumentation(MEMBERID memid, BSTR* name, BSTR* doc, DWORD* helpContext,
                             BSTR* helpFile) override;
    HRESULT GetIDsOfNames(OLECHAR** names, UINT count, MEMBERID* ids) override;
    HRESULT Invoke(void* instance, MEMBERID memid, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* excepInfo, UINT* argErr) override;
    HRESULT GetRefTypeOfImplType(UINT index, HREFTYPE* ref) override;
    HRESULT GetImplTypeFlags(UINT index, int* flags) override;
    HRESULT GetRefTypeInfo(HREFTYPE ref, ITypeInfo** info) override;
    HRESULT GetContainingTypeLib(ITypeLib** lib, UINT* index) override;
    void ReleaseTypeAttr(TYPEATTR* attr) override { delete attr; }
    void ReleaseFuncDesc(FUNCDESC* desc) override { delete desc; }
    void ReleaseVarDesc(VARDESC* desc) override
    {
        if (desc) delete desc->lpvarValue;
        delete desc;
    }

private:
    const tlb::Interface* interface() const;
    const tlb::Enum* enumeration() const;
    const tlb::CoClass* coclass() const;
    // The member of this interface or its bases with that id.
    const tlb::Member* memberById(MEMBERID id) const;
    const tlb::Interface* baseOf(const tlb::Interface& itf) const;

    TypeLibImpl* _lib;
    UINT _index;
};

class TypeLibImpl final : public SimpleObject<ITypeLib> {
public:
    explicit TypeLibImpl(std::shared_ptr<const tlb::Library> lib)
        : SimpleObject<ITypeLib>(IID_ITypeLib), _lib(std::move(lib))
    {
    }

    const tlb::Library& lib() const { return *_lib; }
    UINT count() const
    {
        return static_cast<UINT>(_lib->interfaces.size() + _lib->enums.size() + _lib->coclasses.size());
    }
    // The index of the type of that name; false when the library has none.
    bool indexOf(const std::string& name, UINT& index) const
    {
        UINT k = 0;
        for (const auto& i : _lib->interfaces) {
            if (i.name == name) return index = k, true;
            ++k;
        }
        for (const auto& e : _lib->enums) {
            if (e.name == name) return index = k, true;
            ++k;
        }
        for (const auto& c : _lib->coclasses) {
            if (c.name == name) return index = k, true;
            ++k;
        }
        return false;
    }

    UINT GetTypeInfoCount() override { return count(); }
    HRESULT GetTypeInfo(UINT index, ITypeInfo** info) override
    {
        if (!info) return E_POINTER;
        *info = nullptr;
        if (index >= count()) return TYPE_E_ELEMENTNOTFOUND;
        *info = new TypeInfoImpl(this, index);
        (*info)->AddRef();
        return S_OK;
    }
    HRESULT GetTypeInfoType(UINT index, TYPEKIND* kind) override
    {
        if (!kind) return E_POINTER;
        if (index >= count()) return TYPE_E_ELEMENTNOTFOUND;
        const size_t ni = _lib->interfaces.size(), ne = _lib->enums.size();
        if (index < ni) {
            const auto& i = _lib->interfaces[index];
            *kind = (i.flags & (tlb::Dual | tlb::PureDispatch)) ? TKIND_DISPATCH : TKIND_INTERFACE;
        } else {
            *kind = index < ni + ne ? TKIND_ENUM : TKIND_COCLASS;
        }
        return S_OK;
    }
    HRESULT GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** info) override
    {
        if (!info) return E_POINTER;
        *info = nullptr;
        UINT k = 0;
        for (const auto& i : _lib->interfaces) {
            if (i.iid == guid) return GetTypeInfo(k, info);
            ++k;
        }
        k += static_cast<UINT>(_lib->enums.size());
        for (const auto& c : _lib->coclasses) {
            if (c.clsid == guid) return GetTypeInfo(k, info);
            ++k;
        }
        return TYPE_E_ELEMENTNOTFOUND;
    }
    HRESULT GetLibAttr(TLIBATTR** attr) override
    {
        if (!attr) return E_POINTER;
        *attr = new TLIBATTR;
        (*attr)->guid = _lib->libid;
        (*attr)->lcid = _lib->lcid;
        (*attr)->syskind = _lib->win64 ? SYS_WIN64 : SYS_WIN32;
        (*attr)->wMajorVerNum = _lib->major;
        (*attr)->wMinorVerNum = _lib->minor;
        return S_OK;
    }
    HRESULT GetDocumentation(int index, BSTR* name, BSTR* doc, DWORD* helpContext, BSTR* helpFile) override
    {
        if (helpContext) *helpContext = 0;
        setBstr(helpFile, "");
        if (index == -1) {
            setBstr(name, _lib->name);
            setBstr(doc, _lib->help);
            return S_OK;
        }
        ITypeInfo* info = nullptr;
        const HRESULT hr = GetTypeInfo(static_cast<UINT>(index), &info);
        if (FAILED(hr)) return hr;
        const HRESULT r = info->GetDocumentation(MEMBERID_NIL, name, doc, nullptr, nullptr);
        info->Release();
        return r;
    }
    void ReleaseTLibAttr(TLIBATTR* attr) override { delete attr; }

private:
    std::shared_ptr<const tlb::Library> _lib;
};

TypeInfoImpl::TypeInfoImpl(TypeLibImpl* lib, UINT index) : SimpleObject<ITypeInfo>(IID_ITypeInfo), _lib(lib), _index(index)
{
    _lib->AddRef();
}
TypeInfoImpl::~TypeInfoImpl() { _lib->Release(); }

const tlb::Interface* TypeInfoImpl::interface() const
{
    const auto& l = _lib->lib();
    return _index < l.interfaces.size() ? &l.interfaces[_index] : nullptr;
}
const tlb::Enum* TypeInfoImpl::enumeration() const
{
    const auto& l = _lib->lib();
    const size_t k = _index - l.interfaces.size();
    return _index >= l.interfaces.size() && k < l.enums.size() ? &l.enums[k] : nullptr;
}
const tlb::CoClass* TypeInfoImpl::coclass() const
{
    const auto& l = _lib->lib();
    const size_t k = _index - l.interfaces.size() - l.enums.size();
    return _index >= l.interfaces.size() + l.enums.size() ? &l.coclasses[k] : nullptr;
}

const tlb::Interface* TypeInfoImpl::baseOf(const tlb::Interface& itf) const
{
    if (itf.base.empty()) return nullptr;
    const tlb::Interface* b = _lib->lib().findInterface(itf.base);
    return b ? b : idl::standardInterface(itf.base);
}

const tlb::Member* TypeInfoImpl::memberById(MEMBERID id) const
{
    for (const tlb::Interface* at = interface(); at; at = baseOf(*at))
        for (const auto& m : at->members)
            if (m.id == id) return &m;
    return nullptr;
}

HRESULT TypeInfoImpl::GetTypeAttr(TYPEATTR** out)
{
    if (!out) return E_POINTER;
    auto* a = new TYPEATTR;
    const auto& l = _lib->lib();
    a->lcid = l.lcid;
    a->wMajorVerNum = l.major;
    a->wMinorVerNum = l.minor;
    if (const tlb::Interface* i = interface()) {
        a->guid = i->iid;
        a->typekind = (i->flags & (tlb::Dual | tlb::PureDispatch)) ? TKIND_DISPATCH : TKIND_INTERFACE;
        a->cFuncs = static_cast<WORD>(i->members.size());
        a->cImplTypes = i->base.empty() ? 0 : 1;
        if (i->flags & tlb::Dual) a->wTypeFlags |= TYPEFLAG_FDUAL | TYPEFLAG_FDISPATCHABLE | TYPEFLAG_FOLEAUTOMATION;
        if (i->flags & tlb::OleAutomation) a->wTypeFlags |= TYPEFLAG_FOLEAUTOMATION;
        if (i->flags & tlb::PureDispatch) a->wTypeFlags |= TYPEFLAG_FDISPATCHABLE;
        if (i->flags & tlb::Hidden) a->wTypeFlags |= TYPEFLAG_FHIDDEN;
        if (i->flags & tlb::Restricted) a->wTypeFlags |= TYPEFLAG_FRESTRICTED;
    } else if (const tlb::Enum* e = enumeration()) {
        a->typekind = TKIND_ENUM;
        a->cVars = static_cast<WORD>(e->values.size());
    } else if (const tlb::CoClass* c = coclass()) {
        a->guid = c->clsid;
        a->typekind = TKIND_COCLASS;
        a->cImplTypes = static_cast<WORD>(c->interfaces.size());
        if (!c->noncreatable) a->wTypeFlags |= TYPEFLAG_FCANCREATE;
    }
    *out = a;
    return S_OK;
}

HRESULT TypeInfoImpl::GetFuncDesc(UINT index, FUNCDESC** out)
{
    if (!out) return E_POINTER;
    *out = nullptr;
    const tlb::Interface* i = interface();
    if (!i || index >= i->members.size()) return TYPE_E_ELEMENTNOTFOUND;
    const tlb::Member& m = i->members[index];
    auto* d = new FUNCDESC;
    d->memid = m.id;
    switch (m.kind) {
    case tlb::MemberKind::Method: d->invkind = INVOKE_FUNC; break;
    case tlb::MemberKind::PropGet: d->invkind = INVOKE_PROPERTYGET; break;
    case tlb::MemberKind::PropPut: d->invkind = INVOKE_PROPERTYPUT; break;
    case tlb::MemberKind::PropPutRef: d->invkind = INVOKE_PROPERTYPUTREF; break;
    }
    d->cParams = static_cast<short>(m.params.size());
    for (const auto& p : m.params)
        if (p.flags & tlb::ParamOptional) ++d->cParamsOpt;
    if (m.hidden) d->wFuncFlags |= FUNCFLAG_FHIDDEN;
    if (m.restricted) d->wFuncFlags |= FUNCFLAG_FRESTRICTED;
    *out = d;
    return S_OK;
}

HRESULT TypeInfoImpl::GetVarDesc(UINT index, VARDESC** out)
{
    if (!out) return E_POINTER;
    *out = nullptr;
    const tlb::Enum* e = enumeration();
    if (!e || index >= e->values.size()) return TYPE_E_ELEMENTNOTFOUND;
    auto* d = new VARDESC;
    d->memid = static_cast<MEMBERID>(0x40000000 + index);
    d->lpvarValue = new VARIANT;
    d->lpvarValue->vt = VT_I4;
    d->lpvarValue->lVal = e->values[index].value;
    *out = d;
    return S_OK;
}

HRESULT TypeInfoImpl::GetDocumentation(MEMBERID memid, BSTR* name, BSTR* doc, DWORD* helpContext,
                                       BSTR* helpFile)
{
    if (helpContext) *helpContext = 0;
    setBstr(helpFile, "");
    if (memid == MEMBERID_NIL) {
        if (const tlb::Interface* i = interface()) {
            setBstr(name, i->name);
            setBstr(doc, i->help);
        } else if (const tlb::Enum* e = enumeration()) {
            setBstr(name, e->name);
            setBstr(doc, "");
        } else if (const tlb::CoClass* c = coclass()) {
            setBstr(name, c->name);
            setBstr(doc, c->help);
        }
        return S_OK;
    }
    if (const tlb::Enum* e = enumeration()) {
        const UINT k = static_cast<UINT>(memid - 0x40000000);
        if (k >= e->values.size()) return TYPE_E_ELEMENTNOTFOUND;
        setBstr(name, e->values[k].name);
        setBstr(doc, "");
        return S_OK;
    }
    const tlb::Member* m = memberById(memid);
    if (!m) return TYPE_E_ELEMENTNOTFOUND;
    setBstr(name, m->name);
    setBstr(doc, m->help);
    return S_OK;
}

HRESULT TypeInfoImpl::GetIDsOfNames(OLECHAR** names, UINT count, MEMBERID* ids)
{
    if (!names || !ids || count == 0) return E_INVALIDARG;
    for (UINT k = 0; k < count; ++k) ids[k] = DISPID_UNKNOWN;
    const std::u16string first = names[0] ? std::u16string(names[0]) : std::u16string();
    const tlb::Member* found = nullptr;
    for (const tlb::Interface* at = interface(); at && !found; at = baseOf(*at))
        for (const auto& m : at->members)
            if (sameNoCase(first, m.name)) {
                found = &m;
                break;
            }
    if (!found) return DISP_E_UNKNOWNNAME;
    ids[0] = found->id;
    HRESULT hr = S_OK;
    for (UINT k = 1; k < count; ++k) {
        const std::u16string n = names[k] ? std::u16string(names[k]) : std::u16string();
        for (size_t p = 0; p < found->params.size(); ++p)
            if (sameNoCase(n, found->params[p].name)) ids[k] = static_cast<MEMBERID>(p);
        if (ids[k] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
}

HRESULT TypeInfoImpl::Invoke(void* instance, MEMBERID memid, WORD flags, DISPPARAMS* params,
                             VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr)
{
    const tlb::Interface* i = interface();
    if (!i) return TYPE_E_ELEMENTNOTFOUND;
    if (!instance) return E_INVALIDARG;
    if (!memberById(memid)) return DISP_E_MEMBERNOTFOUND;
    if (!i->invoke) return E_NOTIMPL;
    DISPPARAMS none;
    return i->invoke(instance, memid, flags, params ? params : &none, result, excepInfo, argErr);
}

HRESULT TypeInfoImpl::GetRefTypeOfImplType(UINT index, HREFTYPE* ref)
{
    if (!ref) return E_POINTER;
    std::string name;
    if (const tlb::Interface* i = interface()) {
        if (index != 0 || i->base.empty()) return TYPE_E_ELEMENTNOTFOUND;
        name = i->base;
    } else if (const tlb::CoClass* c = coclass()) {
        if (index >= c->interfaces.size()) return TYPE_E_ELEMENTNOTFOUND;
        name = c->interfaces[index].interface;
    } else {
        return TYPE_E_ELEMENTNOTFOUND;
    }
    UINT k = 0;
    if (!_lib->indexOf(name, k)) return TYPE_E_ELEMENTNOTFOUND;
    *ref = k;
    return S_OK;
}

HRESULT TypeInfoImpl::GetImplTypeFlags(UINT index, int* flags)
{
    if (!flags) return E_POINTER;
    *flags = 0;
    if (const tlb::CoClass* c = coclass()) {
        if (index >= c->interfaces.size()) return TYPE_E_ELEMENTNOTFOUND;
        if (c->interfaces[index].isDefault) *flags |= IMPLTYPEFLAG_FDEFAULT;
        if (c->interfaces[index].isSource) *flags |= IMPLTYPEFLAG_FSOURCE;
        return S_OK;
    }
    const tlb::Interface* i = interface();
    return i && index == 0 && !i->base.empty() ? S_OK : TYPE_E_ELEMENTNOTFOUND;
}

HRESULT TypeInfoImpl::GetRefTypeInfo(HREFTYPE ref, ITypeInfo** info) { return _lib->GetTypeInfo(ref, info); }

HRESULT TypeInfoImpl::GetContainingTypeLib(ITypeLib** lib, UINT* index)
{
    if (!lib) return E_POINTER;
    *lib = _lib;
    _lib->AddRef();
    if (index) *index = _index;
    return S_OK;
}

// Embedded libraries by the canonical path of their file and resource id.
struct Embedded {
    std::mutex mutex;
    std::map<std::pair<std::string, int>, const tlb::Library*> libraries;
    bool hidden = false;
};
Embedded& embedded()
{
    static Embedded e;
    return e;
}

std::string canonical(const std::string& path)
{
    char buf[PATH_MAX];
    return realpath(path.c_str(), buf) ? std::string(buf) : path;
}

std::string hex(unsigned v)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%x", v);
    return buf;
}

}  // namespace

HRESULT createTypeLib(const tlb::Library& library, ITypeLib** pptlib)
{
    if (!pptlib) return E_POINTER;
    *pptlib = new TypeLibImpl(std::shared_ptr<const tlb::Library>(&library, [](const tlb::Library*) {}));
    (*pptlib)->AddRef();
    return S_OK;
}

EmbeddedTypeLib::EmbeddedTypeLib(const void* address, int resourceId, const tlb::Library& library)
    : _resource(resourceId)
{
    Dl_info info{};
    if (dladdr(address, &info) && info.dli_fname) _path = canonical(info.dli_fname);
    std::lock_guard<std::mutex> lock(embedded().mutex);
    embedded().libraries[{_path, _resource}] = &library;
}

EmbeddedTypeLib::~EmbeddedTypeLib()
{
    std::lock_guard<std::mutex> lock(embedded().mutex);
    embedded().libraries.erase({_path, _resource});
}

void hideEmbeddedTypeLibsForTesting(bool hidden)
{
    std::lock_guard<std::mutex> lock(embedded().mutex);
    embedded().hidden = hidden;
}

}  // namespace com

HRESULT LoadTypeLib(LPCOLESTR szFile, ITypeLib** pptlib)
{
    using namespace com;
    if (!pptlib) return E_POINTER;
    *pptlib = nullptr;
    if (!szFile) return E_INVALIDARG;
    std::string path = fromBstr(szFile);
    int resource = 1;
    const size_t cut = path.rfind('\\');
    if (cut != std::string::npos && cut + 1 < path.size() &&
        path.find_first_not_of("0123456789", cut + 1) == std::string::npos) {
        resource = std::atoi(path.c_str() + cut + 1);
        path.resize(cut);
    }
    {
        std::lock_guard<std::mutex> lock(embedded().mutex);
        auto found = embedded().libraries.find({canonical(path), resource});
        if (!embedded().hidden && found != embedded().libraries.end()) return createTypeLib(*found->second, pptlib);
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) return TYPE_E_CANTLOADLIBRARY;
    std::stringstream text;
    text << in.rdbuf();
    try {
        auto parsed = std::make_shared<idl::ParsedFile>(idl::parse(text.str(), path));
        if (!parsed->hasLibrary) return TYPE_E_CANTLOADLIBRARY;
        *pptlib = new TypeLibImpl(std::shared_ptr<const tlb::Library>(parsed, &parsed->library));
        (*pptlib)->AddRef();
        return S_OK;
    } catch (const idl::ParseError& e) {
        LOG4CPLUS_WARN(logger(), "LoadTypeLib: " << e.what());
        return TYPE_E_CANTLOADLIBRARY;
    }
}

HRESULT RegisterTypeLib(ITypeLib* ptlib, LPCOLESTR szFullPath, LPCOLESTR szHelpDir)
{
    using namespace com;
    if (!ptlib || !szFullPath) return E_INVALIDARG;
    TLIBATTR* attr = nullptr;
    HRESULT hr = ptlib->GetLibAttr(&attr);
    if (FAILED(hr)) return hr;
    BSTR doc = nullptr;
    ptlib->GetDocumentation(-1, nullptr, &doc, nullptr, nullptr);
    const std::string help = fromBstr(doc);
    SysFreeString(doc);
    const std::string key = "TypeLib\\" + guidText(attr->guid) + "\\" + hex(attr->wMajorVerNum) + "." +
                            hex(attr->wMinorVerNum);
    const std::string file = key + "\\" + hex(attr->lcid) + (attr->syskind == SYS_WIN64 ? "\\win64" : "\\win32");
    ptlib->ReleaseTLibAttr(attr);
    hr = detail::createClassKey(key, &help);
    if (SUCCEEDED(hr)) hr = detail::createClassKey(file, nullptr);
    if (SUCCEEDED(hr)) hr = detail::setClassValue(file, "", fromBstr(szFullPath));
    if (SUCCEEDED(hr)) hr = detail::setClassValue(key + "\\FLAGS", "", "0");
    if (SUCCEEDED(hr))
        hr = detail::setClassValue(key + "\\HELPDIR", "", szHelpDir ? fromBstr(szHelpDir) : std::string());
    return FAILED(hr) ? TYPE_E_REGISTRYACCESS : S_OK;
}

HRESULT UnRegisterTypeLib(REFGUID libID, WORD wVerMajor, WORD wVerMinor, LCID, SYSKIND)
{
    using namespace com;
    const std::string lib = "TypeLib\\" + guidText(libID);
    const HRESULT hr = detail::deleteKeyTree(lib, hex(wVerMajor) + "." + hex(wVerMinor));
    if (FAILED(hr)) return TYPE_E_REGISTRYACCESS;
    if (detail::classSubKeys(lib).empty()) detail::deleteKeyTree("TypeLib", guidText(libID));
    return S_OK;
}

namespace {
// Programs look this one up at run time in the system's automation library.
const win::SystemFunction g_unRegisterTypeLib("oleaut32", "UnRegisterTypeLib",
                                              reinterpret_cast<win::FARPROC>(&UnRegisterTypeLib));
}  // namespace

HRESULT LoadRegTypeLib(REFGUID rguid, WORD wVerMajor, WORD wVerMinor, LCID lcid, ITypeLib** pptlib)
{
    using namespace com;
    if (!pptlib) return E_POINTER;
    *pptlib = nullptr;
    const std::string lib = "TypeLib\\" + guidText(rguid);
    std::string best;
    long bestMinor = -1;
    for (const std::string& v : detail::classSubKeys(lib)) {
        unsigned major = 0, minor = 0;
        if (std::sscanf(v.c_str(), "%x.%x", &major, &minor) != 2) continue;
        if (major == wVerMajor && minor >= wVerMinor && static_cast<long>(minor) > bestMinor) {
            best = v;
            bestMinor = minor;
        }
    }
    if (best.empty()) return TYPE_E_LIBNOTREGISTERED;
    const std::string version = lib + "\\" + best;
    std::string path;
    bool found = false;
    auto tryLocale = [&](const std::string& l) {
        for (const char* kind : {"\\win32", "\\win64"})
            if (!found) found = detail::readClassValue(version + "\\" + l + kind, "", path);
    };
    tryLocale(hex(lcid));
    tryLocale("0");
    for (const std::string& l : detail::classSubKeys(version)) tryLocale(l);
    if (!found) return TYPE_E_LIBNOTREGISTERED;
    BSTR p = toBstr(path);
    const HRESULT hr = LoadTypeLib(p, pptlib);
    SysFreeString(p);
    return hr;
}

namespace com {

TypeInfoHolder::TypeInfoHolder(const GUID& libid, WORD major, WORD minor, const IID& iid)
    : _libid(libid), _major(major), _minor(minor), _iid(iid)
{
}

TypeInfoHolder::~TypeInfoHolder()
{
    if (_info) _info->Release();
}

HRESULT TypeInfoHolder::load()
{
    if (_info) return S_OK;
    ITypeLib* lib = nullptr;
    HRESULT hr = LoadRegTypeLib(_libid, _major, _minor, 0, &lib);
    if (FAILED(hr)) return hr;
    hr = lib->GetTypeInfoOfGuid(_iid, &_info);
    lib->Release();
    return hr;
}

HRESULT TypeInfoHolder::get(ITypeInfo** info)
{
    std::lock_guard<std::mutex> lock(_mutex);
    const HRESULT hr = load();
    if (FAILED(hr)) return hr;
    *info = _info;
    _info->AddRef();
    return S_OK;
}

HRESULT TypeInfoHolder::getIDsOfNames(OLECHAR** names, UINT count, DISPID* ids)
{
    ITypeInfo* info = nullptr;
    const HRESULT hr = get(&info);
    if (FAILED(hr)) return hr;
    const HRESULT r = info->GetIDsOfNames(names, count, ids);
    info->Release();
    return r;
}

HRESULT TypeInfoHolder::invoke(void* instance, DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result,
                               EXCEPINFO* excepInfo, UINT* argErr)
{
    ITypeInfo* info = nullptr;
    const HRESULT hr = get(&info);
    if (FAILED(hr)) return hr;
    const HRESULT r = info->Invoke(instance, id, flags, params, result, excepInfo, argErr);
    info->Release();
    return r;
}

}  // namespace com
