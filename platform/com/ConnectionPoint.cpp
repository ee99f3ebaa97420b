#include "platform/com/ConnectionPoint.h"

#include <new>

#include "platform/com/SimpleObject.h"

namespace com {

namespace {

// Snapshot enumerators over a list of referenced items.
template <class Base, class Item>
class SnapshotEnum final : public SimpleObject<Base> {
public:
    SnapshotEnum(const IID& iid, std::vector<Item> items)
        : SimpleObject<Base>(iid), _iid(iid), _items(std::move(items))
    {
        for (auto& i : _items) unknownOf(i)->AddRef();
    }
    ~SnapshotEnum() override
    {
        for (auto& i : _items) unknownOf(i)->Release();
    }

    HRESULT Next(ULONG count, Item* out, ULONG* fetched) override
    {
        if (!out || (count > 1 && !fetched)) return E_POINTER;
        ULONG n = 0;
        while (n < count && _at < _items.size()) {
            out[n] = _items[_at++];
            unknownOf(out[n])->AddRef();
            ++n;
        }
        if (fetched) *fetched = n;
        return n == count ? S_OK : S_FALSE;
    }
    HRESULT Skip(ULONG count) override
    {
        const size_t left = _items.size() - _at;
        _at += count < left ? count : left;
        return count <= left ? S_OK : S_FALSE;
    }
    HRESULT Reset() override
    {
        _at = 0;
        return S_OK;
    }
    HRESULT Clone(Base** ppEnum) override
    {
        if (!ppEnum) return E_POINTER;
        auto* copy = new (std::nothrow) SnapshotEnum(_iid, _items);
        if (!copy) return E_OUTOFMEMORY;
        copy->_at = _at;
        copy->AddRef();
        *ppEnum = copy;
        return S_OK;
    }

private:
    static IUnknown* unknownOf(IConnectionPoint* p) { return p; }
    static IUnknown* unknownOf(const CONNECTDATA& d) { return d.pUnk; }

    IID _iid;
    std::vector<Item> _items;
    size_t _at = 0;
};

}  // namespace

ConnectionPoint::~ConnectionPoint()
{
    for (auto& [cookie, sink] : _sinks) sink->Release();
}

HRESULT ConnectionPoint::QueryInterface(REFIID iid, void** ppv)
{
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (iid != IID_IUnknown && iid != IID_IConnectionPoint) return E_NOINTERFACE;
    *ppv = static_cast<IConnectionPoint*>(this);
    AddRef();
    return S_OK;
}

HRESULT ConnectionPoint::GetConnectionInterface(IID* pIID)
{
    if (!pIID) return E_POINTER;
    *pIID = _iid;
    return S_OK;
}

HRESULT ConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** ppCPC)
{
    if (!ppCPC) return E_POINTER;
    *ppCPC = &_container;
    _container.AddRef();
    return S_OK;
}

HRESULT ConnectionPoint::Advise(IUnknown* pUnkSink, DWORD* pdwCookie)
{
    if (!pUnkSink || !pdwCookie) return E_POINTER;
    *pdwCookie = 0;
    IUnknown* sink = nullptr;
    if (FAILED(pUnkSink->QueryInterface(_iid, reinterpret_cast<void**>(&sink))) || !sink)
        return CONNECT_E_CANNOTCONNECT;
    const DWORD cookie = _next++;
    _sinks[cookie] = sink;
    *pdwCookie = cookie;
    return S_OK;
}

HRESULT ConnectionPoint::Unadvise(DWORD dwCookie)
{
    auto found = _sinks.find(dwCookie);
    if (found == _sinks.end()) return CONNECT_E_NOCONNECTION;
    IUnknown* sink = found->second;
    _sinks.erase(found);
    sink->Release();
    return S_OK;
}

HRESULT ConnectionPoint::EnumConnections(IEnumConnections** ppEnum)
{
    if (!ppEnum) return E_POINTER;
    std::vector<CONNECTDATA> items;
    for (const auto& [cookie, sink] : _sinks) items.push_back(CONNECTDATA{sink, cookie});
    auto* e = new (std::nothrow) SnapshotEnum<IEnumConnections, CONNECTDATA>(IID_IEnumConnections, items);
    if (!e) return E_OUTOFMEMORY;
    e->AddRef();
    *ppEnum = e;
    return S_OK;
}

std::vector<IUnknown*> ConnectionPoint::sinks() const
{
    std::vector<IUnknown*> all;
    for (const auto& [cookie, sink] : _sinks) all.push_back(sink);
    return all;
}

HRESULT createConnectionPointEnumerator(const std::vector<IConnectionPoint*>& points,
                                        IEnumConnectionPoints** ppEnum)
{
    if (!ppEnum) return E_POINTER;
    auto* e = new (std::nothrow) SnapshotEnum<IEnumConnectionPoints, IConnectionPoint*>(
        IID_IEnumConnectionPoints, points);
    if (!e) return E_OUTOFMEMORY;
    e->AddRef();
    *ppEnum = e;
    return S_OK;
}

HRESULT SafetyOptions::get(IUnknown* object, REFIID riid, DWORD* supported, DWORD* enabled) const
{
    if (!supported || !enabled) return E_POINTER;
    IUnknown* itf = nullptr;
    const HRESULT hr = object->QueryInterface(riid, reinterpret_cast<void**>(&itf));
    if (FAILED(hr)) {
        *supported = 0;
        *enabled = 0;
        return hr;
    }
    itf->Release();
    *supported = INTERFACESAFE_FOR_UNTRUSTED_CALLER;
    *enabled = _current;
    return S_OK;
}

HRESULT SafetyOptions::set(IUnknown* object, REFIID riid, DWORD mask, DWORD enabled)
{
    IUnknown* itf = nullptr;
    if (FAILED(object->QueryInterface(riid, reinterpret_cast<void**>(&itf)))) return E_NOINTERFACE;
    itf->Release();
    if (mask & ~INTERFACESAFE_FOR_UNTRUSTED_CALLER) return E_FAIL;
    _current = (_current & ~mask) | (enabled & mask);
    return S_OK;
}

}  // namespace com
