#pragma once

#include <functional>
#include <memory>

#include "platform/com/ObjBase.h"
#include "platform/com/Proxy.h"

// Inside the COM stand-in: apartments and calls between them.
namespace com::detail {

// The calling thread's apartment; null outside one.
ApartmentRef currentApartment();
// The process's main apartment: the first single-threaded apartment entered
// (after it ends, the next one entered); null when none lives.
ApartmentRef mainApartment();
bool isMultiThreaded(const Apartment& apartment);

// Runs `body` in `owner` for the calling thread: at once in the owner's own
// apartment or in the multi-threaded one; else posted to the owner's thread
// and waited for (a single-threaded caller pumps meanwhile), judged by the
// owner's filter and retried as the caller's filter answers.
HRESULT callIn(const ApartmentRef& owner, const INTERFACEINFO& info,
               const std::function<HRESULT()>& body);
// Releases `object` in its apartment: at once there, else posted (dropped
// once the apartment has ended).
void releaseIn(const ApartmentRef& owner, IUnknown* object);
// `object`'s interface `riid` for the calling apartment: the object's own
// answer there or for the multi-threaded apartment, else a proxy.
HRESULT interfaceFor(IUnknown* object, const ApartmentRef& owner, REFIID riid, void** ppv);
// The proxy class of `riid`; null when none is registered.
ProxyFactory proxyFactory(REFIID riid);

// The global interface table lets go of the objects of an apartment that
// ends (on the apartment's own thread).
void dropGlobalEntriesOf(const Apartment* apartment);

// CoCreateInstance of a class registered under HKEY_CLASSES_ROOT, through
// its class object (platform/com/OcIdl.h). A class of the "Apartment"
// model (or of none) asked for from the multithreaded apartment is made in
// the main apartment, and the caller gets a proxy (CO_E_NOTINITIALIZED
// without a main apartment: the stand-in starts no host apartment).
HRESULT createRegistered(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, void** ppv);

}  // namespace com::detail
