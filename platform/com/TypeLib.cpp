#include "platform/com/TypeLib.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <mutex>

#include "platform/com/Registrar.h"

namespace com {

namespace {

bool sameName(const std::string& a, const std::string& b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string leafOf(const std::string& path)
{
    const std::size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string folderOf(const std::string& path)
{
    const std::size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

// The embedded libraries by file leaf, each file's in registration order.
std::mutex& embeddedLock()
{
    static std::mutex m;
    return m;
}
std::multimap<std::string, const LibraryDescription*>& embedded()
{
    static std::multimap<std::string, const LibraryDescription*> m;
    return m;
}

// The first library of the file, or its library `id`.
const LibraryDescription* findEmbedded(const std::string& fileLeaf, const GUID* id = nullptr)
{
    std::lock_guard<std::mutex> guard(embeddedLock());
    for (const auto& [leaf, description] : embedded())
        if (sameName(leaf, fileLeaf) && (!id || description->id == *id)) return description;
    return nullptr;
}

// The type of `id` in any embedded library.
const TypeDescription* findTypeAnywhere(REFGUID id, const LibraryDescription** owner)
{
    std::lock_guard<std::mutex> guard(embeddedLock());
    for (const auto& entry : embedded())
        for (const TypeDescription& t : entry.second->types)
            if (t.id == id) {
                *owner = entry.second;
                return &t;
            }
    return nullptr;
}

HRESULT putText(BSTR* out, const std::string& text)
{
    if (!out) return S_OK;
    *out = toBstr(text);
    return *out || text.empty() ? S_OK : E_OUTOFMEMORY;
}

class TypeLib;

class TypeInfo final : public ITypeInfo {
public:
    TypeInfo(const LibraryDescription& library, const TypeDescription& type)
        : _library(library), _type(type)
    {
    }

    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (riid != IID_IUnknown && riid != IID_ITypeInfo) return E_NOINTERFACE;
        AddRef();
        *ppv = static_cast<ITypeInfo*>(this);
        return S_OK;
    }
    ULONG AddRef() override { return ++_refs; }
    ULONG Release() override
    {
        const ULONG left = --_refs;
        if (left == 0) delete this;
        return left;
    }

    HRESULT GetTypeAttr(TYPEATTR** attr) override
    {
        if (!attr) return E_INVALIDARG;
        auto* a = new TYPEATTR;
        a->guid = _type.id;
        a->lcid = _library.lcid;
        a->typekind = _type.kind;
        a->cFuncs = static_cast<WORD>(_type.members.size());
        a->cVars = static_cast<WORD>(_type.values.size());
        a->cImplTypes = static_cast<WORD>(implCount());
        a->wTypeFlags = _type.flags;
        a->wMajorVerNum = _library.major;
        a->wMinorVerNum = _library.minor;
        *attr = a;
        return S_OK;
    }
    void ReleaseTypeAttr(TYPEATTR* attr) override { delete attr; }

    HRESULT GetNames(MEMBERID id, BSTR* names, UINT maxNames, UINT* count) override
    {
        if (!names || !count) return E_INVALIDARG;
        *count = 0;
        const MemberDescription* m = member(id);
        if (!m) return TYPE_E_ELEMENTNOTFOUND;
        std::vector<std::string> all{m->name};
        all.insert(all.end(), m->parameters.begin(), m->parameters.end());
        for (UINT i = 0; i < all.size() && i < maxNames; ++i) {
            names[i] = toBstr(all[i]);
            ++*count;
        }
        return S_OK;
    }

    HRESULT GetRefTypeOfImplType(UINT index, HREFTYPE* ref) override
    {
        if (!ref) return E_INVALIDARG;
        if (index >= implCount()) return TYPE_E_ELEMENTNOTFOUND;
        *ref = index;
        return S_OK;
    }
    HRESULT GetImplTypeFlags(UINT index, int* flags) override
    {
        if (!flags) return E_INVALIDARG;
        if (index >= implCount()) return TYPE_E_ELEMENTNOTFOUND;
        *flags = _type.kind == TKIND_COCLASS ? _type.interfaces[index].flags : 0;
        return S_OK;
    }
    HRESULT GetRefTypeInfo(HREFTYPE ref, ITypeInfo** info) override
    {
        if (!info) return E_INVALIDARG;
        *info = nullptr;
        if (ref >= implCount()) return TYPE_E_ELEMENTNOTFOUND;
        const IID& id = _type.kind == TKIND_COCLASS ? _type.interfaces[ref].iid : _type.base;
        for (const TypeDescription& t : _library.types)
            if (t.id == id) return make(_library, t, info);
        const LibraryDescription* owner = nullptr;
        if (const TypeDescription* t = findTypeAnywhere(id, &owner)) return make(*owner, *t, info);
        return TYPE_E_ELEMENTNOTFOUND;
    }

    HRESULT GetIDsOfNames(char16_t** names, UINT count, MEMBERID* ids) override
    {
        if (!names || !ids || count == 0) return E_INVALIDARG;
        for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
        const std::string first = fromBstr(names[0]);
        const MemberDescription* found = nullptr;
        for (const MemberDescription& m : _type.members)
            if (sameName(m.name, first)) {
                found = &m;
                break;
            }
        if (!found) return DISP_E_UNKNOWNNAME;
        ids[0] = found->id;
        HRESULT hr = S_OK;
        for (UINT i = 1; i < count; ++i) {
            const std::string name = fromBstr(names[i]);
            for (std::size_t p = 0; p < found->parameters.size(); ++p)
                if (sameName(found->parameters[p], name)) ids[i] = static_cast<MEMBERID>(p);
            if (ids[i] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
        }
        return hr;
    }

    HRESULT Invoke(void* object, MEMBERID id, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO*, UINT*) override
    {
        if (!object) return E_INVALIDARG;
        for (const MemberDescription& m : _type.members) {
            if (m.id != id || !(m.invokeKind & flags) || !m.invoke) continue;
            DISPPARAMS none;
            return m.invoke(object, flags, params ? params : &none, result);
        }
        return DISP_E_MEMBERNOTFOUND;
    }

    HRESULT GetDocumentation(MEMBERID id, BSTR* name, BSTR* doc, DWORD* helpContext,
                             BSTR* helpFile) override
    {
        if (helpContext) *helpContext = 0;
        if (helpFile) *helpFile = nullptr;
        if (id == MEMBERID_NIL) {
            const HRESULT hr = putText(name, _type.name);
            return FAILED(hr) ? hr : putText(doc, _type.help);
        }
        const MemberDescription* m = member(id);
        if (!m) return TYPE_E_ELEMENTNOTFOUND;
        const HRESULT hr = putText(name, m->name);
        return FAILED(hr) ? hr : putText(doc, m->help);
    }

    HRESULT GetContainingTypeLib(ITypeLib** lib, UINT* index) override;

    static HRESULT make(const LibraryDescription& library, const TypeDescription& type,
                        ITypeInfo** info)
    {
        auto* t = new TypeInfo(library, type);
        t->AddRef();
        *info = t;
        return S_OK;
    }

private:
    ~TypeInfo() = default;

    UINT implCount() const
    {
        if (_type.kind == TKIND_COCLASS) return static_cast<UINT>(_type.interfaces.size());
        return _type.base == GUID_NULL ? 0 : 1;
    }
    const MemberDescription* member(MEMBERID id) const
    {
        for (const MemberDescription& m : _type.members)
            if (m.id == id) return &m;
        return nullptr;
    }

    const LibraryDescription& _library;
    const TypeDescription& _type;
    ULONG _refs = 0;
};

class TypeLib final : public ITypeLib {
public:
    explicit TypeLib(const LibraryDescription& d) : _d(d) {}

    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (riid != IID_IUnknown && riid != IID_ITypeLib) return E_NOINTERFACE;
        AddRef();
        *ppv = static_cast<ITypeLib*>(this);
        return S_OK;
    }
    ULONG AddRef() override { return ++_refs; }
    ULONG Release() override
    {
        const ULONG left = --_refs;
        if (left == 0) delete this;
        return left;
    }

    UINT GetTypeInfoCount() override { return static_cast<UINT>(_d.types.size()); }
    HRESULT GetTypeInfo(UINT index, ITypeInfo** info) override
    {
        if (!info) return E_INVALIDARG;
        *info = nullptr;
        if (index >= _d.types.size()) return TYPE_E_ELEMENTNOTFOUND;
        return TypeInfo::make(_d, _d.types[index], info);
    }
    HRESULT GetTypeInfoType(UINT index, TYPEKIND* kind) override
    {
        if (!kind) return E_INVALIDARG;
        if (index >= _d.types.size()) return TYPE_E_ELEMENTNOTFOUND;
        *kind = _d.types[index].kind;
        return S_OK;
    }
    HRESULT GetTypeInfoOfGuid(REFGUID id, ITypeInfo** info) override
    {
        if (!info) return E_INVALIDARG;
        *info = nullptr;
        for (const TypeDescription& t : _d.types)
            if (t.id == id) return TypeInfo::make(_d, t, info);
        return TYPE_E_ELEMENTNOTFOUND;
    }
    HRESULT GetLibAttr(TLIBATTR** attr) override
    {
        if (!attr) return E_INVALIDARG;
        auto* a = new TLIBATTR;
        a->guid = _d.id;
        a->lcid = _d.lcid;
        a->wMajorVerNum = _d.major;
        a->wMinorVerNum = _d.minor;
        *attr = a;
        return S_OK;
    }
    void ReleaseTLibAttr(TLIBATTR* attr) override { delete attr; }
    HRESULT GetDocumentation(int index, BSTR* name, BSTR* doc, DWORD* helpContext,
                             BSTR* helpFile) override
    {
        if (helpContext) *helpContext = 0;
        if (helpFile) *helpFile = nullptr;
        if (index < -1 || index >= static_cast<int>(_d.types.size())) return TYPE_E_ELEMENTNOTFOUND;
        const std::string& n = index < 0 ? _d.name : _d.types[index].name;
        const std::string& h = index < 0 ? _d.help : _d.types[index].help;
        const HRESULT hr = putText(name, n);
        return FAILED(hr) ? hr : putText(doc, h);
    }

    const LibraryDescription& description() const { return _d; }

private:
    ~TypeLib() = default;
    const LibraryDescription& _d;
    ULONG _refs = 0;
};

HRESULT TypeInfo::GetContainingTypeLib(ITypeLib** lib, UINT* index)
{
    if (!lib) return E_INVALIDARG;
    *lib = makeTypeLib(_library);
    if (index) {
        *index = 0;
        for (std::size_t i = 0; i < _library.types.size(); ++i)
            if (&_library.types[i] == &_type) *index = static_cast<UINT>(i);
    }
    return S_OK;
}

std::string versionKey(REFGUID id, WORD major, WORD minor)
{
    char version[16];
    std::snprintf(version, sizeof version, "%x.%x", major, minor);
    return "TypeLib\\" + guidText(id) + "\\" + version;
}

bool registeredInterface(const TypeDescription& t)
{
    return (t.kind == TKIND_INTERFACE || t.kind == TKIND_DISPATCH) &&
           (t.flags & (TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION));
}

// The automation marshaller's class, the proxy of registered interfaces.
const char* const kAutomationProxy = "{00020424-0000-0000-C000-000000000046}";

}  // namespace

ITypeLib* makeTypeLib(const LibraryDescription& description)
{
    auto* lib = new TypeLib(description);
    lib->AddRef();
    return lib;
}

TypeLibraryRegistration::TypeLibraryRegistration(const std::string& fileName,
                                                 const LibraryDescription& description)
    : _fileName(leafOf(fileName)), _description(&description)
{
    std::lock_guard<std::mutex> guard(embeddedLock());
    embedded().emplace(_fileName, _description);
}

TypeLibraryRegistration::~TypeLibraryRegistration()
{
    std::lock_guard<std::mutex> guard(embeddedLock());
    auto& all = embedded();
    for (auto it = all.begin(); it != all.end(); ++it)
        if (it->second == _description && it->first == _fileName) {
            all.erase(it);
            break;
        }
}

DispatchThroughTypeInfo::~DispatchThroughTypeInfo()
{
    if (_info) _info->Release();
}

HRESULT DispatchThroughTypeInfo::typeInfo(ITypeInfo** info)
{
    if (!_info) {
        ITypeLib* lib = nullptr;
        HRESULT hr = LoadRegTypeLib(_library, _major, _minor, 0, &lib);
        if (FAILED(hr)) return hr;
        hr = lib->GetTypeInfoOfGuid(_iid, &_info);
        lib->Release();
        if (FAILED(hr)) return hr;
    }
    *info = _info;
    return S_OK;
}

HRESULT DispatchThroughTypeInfo::GetTypeInfoCount(UINT* count)
{
    if (!count) return E_POINTER;
    *count = 1;
    return S_OK;
}

HRESULT DispatchThroughTypeInfo::GetTypeInfo(UINT index, LCID, ITypeInfo** info)
{
    if (!info) return E_POINTER;
    *info = nullptr;
    if (index != 0) return DISP_E_BADINDEX;
    ITypeInfo* t = nullptr;
    const HRESULT hr = typeInfo(&t);
    if (FAILED(hr)) return hr;
    t->AddRef();
    *info = t;
    return S_OK;
}

HRESULT DispatchThroughTypeInfo::GetIDsOfNames(REFIID riid, char16_t** names, UINT count, LCID,
                                               DISPID* ids)
{
    if (riid != GUID_NULL) return DISP_E_UNKNOWNINTERFACE;
    ITypeInfo* t = nullptr;
    const HRESULT hr = typeInfo(&t);
    return FAILED(hr) ? hr : t->GetIDsOfNames(names, count, ids);
}

HRESULT DispatchThroughTypeInfo::Invoke(void* object, DISPID id, REFIID riid, LCID, WORD flags,
                                        DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo,
                                        UINT* argErr)
{
    if (riid != GUID_NULL) return DISP_E_UNKNOWNINTERFACE;
    ITypeInfo* t = nullptr;
    const HRESULT hr = typeInfo(&t);
    return FAILED(hr) ? hr : t->Invoke(object, id, flags, params, result, excepInfo, argErr);
}

}  // namespace com

HRESULT LoadTypeLib(LPCOLESTR path, ITypeLib** lib)
{
    if (!path || !lib) return E_INVALIDARG;
    *lib = nullptr;
    const com::LibraryDescription* d = com::findEmbedded(com::leafOf(com::fromBstr(path)));
    if (!d) return TYPE_E_CANTLOADLIBRARY;
    *lib = com::makeTypeLib(*d);
    return S_OK;
}

HRESULT RegisterTypeLib(ITypeLib* lib, LPCOLESTR path, LPCOLESTR helpDir)
{
    if (!lib || !path) return E_INVALIDARG;
    TLIBATTR* attr = nullptr;
    HRESULT hr = lib->GetLibAttr(&attr);
    if (FAILED(hr)) return hr;
    BSTR help = nullptr;
    lib->GetDocumentation(-1, nullptr, &help, nullptr, nullptr);
    const std::string file = com::fromBstr(path);
    const std::string libKey = com::versionKey(attr->guid, attr->wMajorVerNum, attr->wMinorVerNum);
    char version[16];
    std::snprintf(version, sizeof version, "%x.%x", attr->wMajorVerNum, attr->wMinorVerNum);
    const std::string libId = com::guidText(attr->guid);
    com::RegistryScript script{
        {libKey, true, com::fromBstr(help), {}, false, false},
        {libKey + "\\0", false, "", {}, false, false},
        {libKey + "\\0\\win64", true, file, {}, false, false},
        {libKey + "\\FLAGS", true, "0", {}, false, false},
        {libKey + "\\HELPDIR", true, helpDir ? com::fromBstr(helpDir) : com::folderOf(file), {}, false,
         false},
    };
    SysFreeString(help);
    lib->ReleaseTLibAttr(attr);
    for (UINT i = 0; i < lib->GetTypeInfoCount(); ++i) {
        ITypeInfo* info = nullptr;
        if (FAILED(lib->GetTypeInfo(i, &info))) continue;
        TYPEATTR* ta = nullptr;
        BSTR name = nullptr;
        info->GetTypeAttr(&ta);
        info->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr);
        com::TypeDescription probe;
        probe.kind = ta->typekind;
        probe.flags = ta->wTypeFlags;
        if (com::registeredInterface(probe)) {
            const std::string key = "Interface\\" + com::guidText(ta->guid);
            script.push_back({key, true, com::fromBstr(name), {}, false, false});
            script.push_back({key + "\\ProxyStubClsid32", true, com::kAutomationProxy, {}, false, false});
            script.push_back({key + "\\TypeLib", true, libId, {{"Version", version}}, false, false});
        }
        SysFreeString(name);
        info->ReleaseTypeAttr(ta);
        info->Release();
    }
    hr = com::registerScript(script, {});
    return FAILED(hr) ? TYPE_E_REGISTRYACCESS : S_OK;
}

HRESULT UnRegisterTypeLib(REFGUID id, WORD major, WORD minor, LCID lcid, SYSKIND)
{
    ITypeLib* lib = nullptr;
    HRESULT hr = LoadRegTypeLib(id, major, minor, lcid, &lib);
    if (FAILED(hr)) return hr;
    com::RegistryScript script;
    for (UINT i = 0; i < lib->GetTypeInfoCount(); ++i) {
        ITypeInfo* info = nullptr;
        if (FAILED(lib->GetTypeInfo(i, &info))) continue;
        TYPEATTR* ta = nullptr;
        info->GetTypeAttr(&ta);
        com::TypeDescription probe;
        probe.kind = ta->typekind;
        probe.flags = ta->wTypeFlags;
        if (com::registeredInterface(probe))
            script.push_back({"Interface\\" + com::guidText(ta->guid), false, "", {}, false, false});
        info->ReleaseTypeAttr(ta);
        info->Release();
    }
    lib->Release();
    script.push_back({com::versionKey(id, major, minor), false, "", {}, false, false});
    hr = com::unregisterScript(script);
    if (FAILED(hr)) return TYPE_E_REGISTRYACCESS;
    // The library's own key goes with its last version.
    const std::string idKey = "TypeLib\\" + com::guidText(id);
    const win::RegKey key = com::openClassesRootPath(idKey);
    std::string sub;
    if (!key.isNull() && win::regEnumKey(key, 0, sub) == win::RegStatus::NoMoreItems)
        com::unregisterScript({{idKey, false, "", {}, false, false}});
    return S_OK;
}

HRESULT LoadRegTypeLib(REFGUID id, WORD major, WORD minor, LCID, ITypeLib** lib)
{
    if (!lib) return E_INVALIDARG;
    *lib = nullptr;
    const std::string libKey = com::versionKey(id, major, minor);
    std::string path;
    if (!com::readClassesRootString(libKey + "\\0\\win64", "", path) &&
        !com::readClassesRootString(libKey + "\\0\\win32", "", path))
        return TYPE_E_LIBNOTREGISTERED;
    const com::LibraryDescription* d = com::findEmbedded(com::leafOf(path), &id);
    if (!d) return TYPE_E_CANTLOADLIBRARY;
    *lib = com::makeTypeLib(*d);
    return S_OK;
}
