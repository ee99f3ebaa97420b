#pragma once

#include <map>
#include <vector>

#include "platform/com/OcIdl.h"

namespace com {

// One connection point of a container, a member of it: its AddRef and
// Release are the container's. Sinks are kept by cookie (never 0) with a
// reference each, released by Unadvise or when the point goes.
class ConnectionPoint final : public IConnectionPoint {
public:
    ConnectionPoint(IConnectionPointContainer& container, const IID& iid) : _container(container), _iid(iid) {}
    ~ConnectionPoint();
    ConnectionPoint(const ConnectionPoint&) = delete;
    ConnectionPoint& operator=(const ConnectionPoint&) = delete;

    HRESULT QueryInterface(REFIID iid, void** ppv) override;
    ULONG AddRef() override { return _container.AddRef(); }
    ULONG Release() override { return _container.Release(); }

    HRESULT GetConnectionInterface(IID* pIID) override;
    HRESULT GetConnectionPointContainer(IConnectionPointContainer** ppCPC) override;
    // The sink is asked for the point's interface (CONNECT_E_CANNOTCONNECT
    // without it); the cookie names the connection.
    HRESULT Advise(IUnknown* pUnkSink, DWORD* pdwCookie) override;
    // CONNECT_E_NOCONNECTION for a cookie not connected.
    HRESULT Unadvise(DWORD dwCookie) override;
    // A snapshot: later advising does not change it.
    HRESULT EnumConnections(IEnumConnections** ppEnum) override;

    const IID& iid() const { return _iid; }
    // The connected sinks (the point's interface), in cookie order.
    std::vector<IUnknown*> sinks() const;

private:
    IConnectionPointContainer& _container;
    IID _iid;
    std::map<DWORD, IUnknown*> _sinks;
    DWORD _next = 1;
};

// A snapshot enumerator of connection points, each held with a reference.
HRESULT createConnectionPointEnumerator(const std::vector<IConnectionPoint*>& points,
                                        IEnumConnectionPoints** ppEnum);

// The safety options of an object: only INTERFACESAFE_FOR_UNTRUSTED_CALLER
// is supported; they start at 0.
class SafetyOptions {
public:
    // E_POINTER for a missing out pointer; for an interface that `object`
    // lacks both are 0 and its QueryInterface failure is answered.
    HRESULT get(IUnknown* object, REFIID riid, DWORD* supported, DWORD* enabled) const;
    // E_NOINTERFACE for an interface `object` lacks, E_FAIL for a mask
    // other than option 1 (nothing changes); otherwise the options of the
    // mask take their values from `enabled`.
    HRESULT set(IUnknown* object, REFIID riid, DWORD mask, DWORD enabled);
    DWORD current() const { return _current; }

private:
    DWORD _current = 0;
};

}  // namespace com
