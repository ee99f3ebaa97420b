#include <atomic>
#include <map>
#include <mutex>
#include <new>

#include "platform/com/Apartment.h"
#include "platform/com/SimpleObject.h"

namespace com::detail {

namespace {

// The one table of the process; it is never destroyed, so its count is fixed.
class GlobalInterfaceTable final : public IGlobalInterfaceTable {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IGlobalInterfaceTable) {
            *ppv = static_cast<IGlobalInterfaceTable*>(this);
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }

    HRESULT RegisterInterfaceInGlobal(IUnknown* pUnk, REFIID riid, DWORD* pdwCookie) override
    {
        if (!pUnk || !pdwCookie) return E_INVALIDARG;
        *pdwCookie = 0;
        ApartmentRef owner = currentApartment();
        if (!owner) return CO_E_NOTINITIALIZED;
        pUnk->AddRef();
        std::lock_guard<std::mutex> lock(_m);
        const DWORD cookie = _next++;
        _entries[cookie] = Entry{pUnk, riid, std::move(owner)};
        *pdwCookie = cookie;
        return S_OK;
    }

    HRESULT RevokeInterfaceFromGlobal(DWORD dwCookie) override
    {
        Entry entry;
        {
            std::lock_guard<std::mutex> lock(_m);
            auto it = _entries.find(dwCookie);
            if (it == _entries.end()) return E_INVALIDARG;
            entry = std::move(it->second);
            _entries.erase(it);
        }
        if (entry.object) releaseIn(entry.owner, entry.object);
        return S_OK;
    }

    HRESULT GetInterfaceFromGlobal(DWORD dwCookie, REFIID riid, void** ppv) override
    {
        if (!ppv) return E_INVALIDARG;
        *ppv = nullptr;
        Entry entry;
        {
            std::lock_guard<std::mutex> lock(_m);
            auto it = _entries.find(dwCookie);
            if (it == _entries.end()) return E_INVALIDARG;
            entry = it->second;
        }
        if (!entry.object) return RPC_E_DISCONNECTED;
        return interfaceFor(entry.object, entry.owner, riid, ppv);
    }

    void dropEntriesOf(const Apartment* apartment)
    {
        std::vector<IUnknown*> objects;
        {
            std::lock_guard<std::mutex> lock(_m);
            for (auto& [cookie, entry] : _entries)
                if (entry.owner.get() == apartment && entry.object) {
                    objects.push_back(entry.object);
                    entry.object = nullptr;
                }
        }
        for (IUnknown* o : objects) o->Release();
    }

private:
    struct Entry {
        IUnknown* object = nullptr;  // null once its apartment has ended
        IID iid;
        ApartmentRef owner;
    };
    std::mutex _m;
    std::map<DWORD, Entry> _entries;
    DWORD _next = 0x100;
};

GlobalInterfaceTable& table()
{
    static GlobalInterfaceTable* instance = new GlobalInterfaceTable;  // outlives every apartment
    return *instance;
}

struct ProxyTable {
    std::mutex m;
    std::map<IID, ProxyFactory> factories;
};
ProxyTable& proxies()
{
    static ProxyTable instance;
    return instance;
}

}  // namespace

void dropGlobalEntriesOf(const Apartment* apartment) { table().dropEntriesOf(apartment); }

ProxyFactory proxyFactory(REFIID riid)
{
    ProxyTable& t = proxies();
    std::lock_guard<std::mutex> lock(t.m);
    auto it = t.factories.find(riid);
    return it == t.factories.end() ? nullptr : it->second;
}

}  // namespace com::detail

namespace com {

ProxyLink::ProxyLink(IUnknown* target, ApartmentRef owner, REFIID iid)
    : _target(target), _owner(std::move(owner)), _iid(iid)
{
}

ProxyLink::~ProxyLink() { detail::releaseIn(_owner, _target); }

HRESULT ProxyLink::query(IUnknown* self, REFIID riid, void** ppv) const
{
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == _iid) {
        self->AddRef();
        *ppv = self;
        return S_OK;
    }
    return detail::interfaceFor(_target, _owner, riid, ppv);
}

HRESULT ProxyLink::call(WORD method, const std::function<HRESULT()>& body) const
{
    INTERFACEINFO info;
    info.pUnk = _target;
    info.iid = _iid;
    info.wMethod = method;
    return detail::callIn(_owner, info, body);
}

ProxyRegistration::ProxyRegistration(REFIID iid, ProxyFactory factory) : _iid(iid), _factory(factory)
{
    auto& t = detail::proxies();
    std::lock_guard<std::mutex> lock(t.m);
    t.factories[iid] = factory;
}

ProxyRegistration::~ProxyRegistration()
{
    auto& t = detail::proxies();
    std::lock_guard<std::mutex> lock(t.m);
    auto it = t.factories.find(_iid);
    if (it != t.factories.end() && it->second == _factory) t.factories.erase(it);
}

}  // namespace com

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, void** ppv)
{
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (!com::detail::currentApartment()) return CO_E_NOTINITIALIZED;
    if (clsid != CLSID_StdGlobalInterfaceTable)
        return com::detail::createRegistered(clsid, outer, context, riid, ppv);
    if (outer) return CLASS_E_NOAGGREGATION;
    return com::detail::table().QueryInterface(riid, ppv);
}

namespace {

// A marshalled interface: an entry of the global interface table, taken out
// once.
class MarshalStream final : public com::SimpleObject<IStream> {
public:
    explicit MarshalStream(DWORD cookie) : SimpleObject(IID_IStream), _cookie(cookie) { AddRef(); }
    ~MarshalStream() override
    {
        if (const DWORD cookie = _cookie.exchange(0)) com::detail::table().RevokeInterfaceFromGlobal(cookie);
    }

    HRESULT unmarshal(REFIID riid, void** ppv)
    {
        const DWORD cookie = _cookie.exchange(0);
        if (!cookie) return E_UNEXPECTED;
        const HRESULT hr = com::detail::table().GetInterfaceFromGlobal(cookie, riid, ppv);
        com::detail::table().RevokeInterfaceFromGlobal(cookie);
        return hr;
    }

private:
    std::atomic<DWORD> _cookie;
};

}  // namespace

HRESULT CoMarshalInterThreadInterfaceInStream(REFIID riid, IUnknown* pUnk, IStream** ppStm)
{
    if (!ppStm) return E_INVALIDARG;
    *ppStm = nullptr;
    if (!pUnk) return E_INVALIDARG;
    if (!com::detail::currentApartment()) return CO_E_NOTINITIALIZED;
    IUnknown* wanted = nullptr;
    HRESULT hr = pUnk->QueryInterface(riid, reinterpret_cast<void**>(&wanted));
    if (FAILED(hr)) return hr;
    if (!wanted) return E_NOINTERFACE;
    DWORD cookie = 0;
    hr = com::detail::table().RegisterInterfaceInGlobal(wanted, riid, &cookie);
    wanted->Release();
    if (FAILED(hr)) return hr;
    MarshalStream* stream = new (std::nothrow) MarshalStream(cookie);
    if (!stream) {
        com::detail::table().RevokeInterfaceFromGlobal(cookie);
        return E_OUTOFMEMORY;
    }
    *ppStm = stream;
    return S_OK;
}

HRESULT CoGetInterfaceAndReleaseStream(IStream* pStm, REFIID riid, void** ppv)
{
    if (ppv) *ppv = nullptr;
    if (!pStm) return E_INVALIDARG;
    auto* stream = dynamic_cast<MarshalStream*>(pStm);
    const HRESULT hr = !ppv ? E_INVALIDARG : stream ? stream->unmarshal(riid, ppv) : E_INVALIDARG;
    pStm->Release();
    return hr;
}
