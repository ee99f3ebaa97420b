#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <utility>

#include "platform/com/ObjBase.h"

// Proxies, written by hand: one small class per interface that another
// apartment calls. Each member forwards its call with `forward`, which runs it
// on the owner's thread and waits, pumping the caller's messages, under the
// message filters of both sides. A registration tells the table which class
// proxies an interface id; the global interface table and QueryInterface on
// a proxy make proxies from that table.
//
//   class FooProxy final : public com::Proxy<IFoo> {
//   public:
//       FooProxy(IUnknown* t, com::ApartmentRef o) : Proxy(t, std::move(o), IID_IFoo) {}
//       HRESULT Bar(int x) override { return forward(3, [&] { return target()->Bar(x); }); }
//   };
//   const com::ProxyRegistration fooProxy(IID_IFoo, &com::makeProxy<FooProxy, IFoo>);
namespace com {

namespace detail {
struct Apartment;
}
using ApartmentRef = std::shared_ptr<detail::Apartment>;

// What every proxy holds: the object it stands for, with one reference that
// goes back to the owner's apartment with the proxy. Its count is the proxy's.
class ProxyLink {
public:
    ProxyLink(IUnknown* target, ApartmentRef owner, REFIID iid);
    ~ProxyLink();
    ProxyLink(const ProxyLink&) = delete;
    ProxyLink& operator=(const ProxyLink&) = delete;

    IUnknown* target() const { return _target; }
    ULONG addRef() { return ++_refs; }
    ULONG release() { return --_refs; }
    // IUnknown and the proxied interface: `self`; another interface: a proxy
    // of the target's answer for it.
    HRESULT query(IUnknown* self, REFIID riid, void** ppv) const;
    // Runs `body` in the owner's apartment as slot `method` of the interface;
    // RPC_E_DISCONNECTED once that apartment has ended.
    HRESULT call(WORD method, const std::function<HRESULT()>& body) const;

private:
    IUnknown* _target;
    ApartmentRef _owner;
    IID _iid;
    std::atomic<ULONG> _refs{1};
};

template <class I>
class Proxy : public I {
public:
    Proxy(IUnknown* target, ApartmentRef owner, REFIID iid) : _link(target, std::move(owner), iid) {}

    HRESULT QueryInterface(REFIID riid, void** ppv) override { return _link.query(this, riid, ppv); }
    ULONG AddRef() override { return _link.addRef(); }
    ULONG Release() override
    {
        const ULONG n = _link.release();
        if (n == 0) delete this;
        return n;
    }

protected:
    virtual ~Proxy() = default;

    I* target() const { return reinterpret_cast<I*>(_link.target()); }
    HRESULT forward(WORD method, const std::function<HRESULT()>& body) const
    {
        return _link.call(method, body);
    }

private:
    ProxyLink _link;
};

// Makes a proxy of `target` (an interface pointer of the owner's apartment,
// whose reference it takes over); null when memory runs out.
using ProxyFactory = IUnknown* (*)(IUnknown* target, ApartmentRef owner);

template <class P, class I>
IUnknown* makeProxy(IUnknown* target, ApartmentRef owner)
{
    return static_cast<I*>(new P(target, std::move(owner)));
}

// Enters `factory` in the table for `iid` for the life of this object.
class ProxyRegistration {
public:
    ProxyRegistration(REFIID iid, ProxyFactory factory);
    ~ProxyRegistration();
    ProxyRegistration(const ProxyRegistration&) = delete;
    ProxyRegistration& operator=(const ProxyRegistration&) = delete;

private:
    IID _iid;
    ProxyFactory _factory;
};

}  // namespace com
