/*
 * Drives a CMM protocol the way a host program would. The protocol is created through a ProgID and
 * the class table, and its calls then run on one single-threaded apartment thread while the caller
 * waits for the result. Controllers are kept as counted pointers and named by their position in a
 * list. Each move goes from that index through a shared helper to the apartment thread and the
 * controller. `create` has to succeed before anything else gives a useful answer, and teardown
 * releases controllers before the protocol. Small registration and connector fakes support the
 * tests.
 */
#include "platform/cmmdriver/testing/FakeHost.h"

#include "platform/com/OcIdl.h"
#include "platform/com/Registrar.h"

namespace cmmhost {

// The registry value is written first and the class object registered only if that succeeded, so
// `_result` carries the first failure. On an early failure `_cookie` stays 0 and the destructor
// has nothing to revoke.
RegisteredClass::RegisteredClass(const std::string& progId, const CLSID& clsid, com::Creator creator)
    : _factory(_lock, creator)
{
    // The factory is a member, not a heap object, so this object keeps a reference of its own for
    // as long as it lives.
    _factory.AddRef();
    _result = com::detail::setClassValue(progId + "\\CLSID", "", com::guidText(clsid));
    if (SUCCEEDED(_result))
        _result = CoRegisterClassObject(clsid, &_factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &_cookie);
}

RegisteredClass::~RegisteredClass()
{
    // Revoking happens in the destructor body, while `_factory` still exists; members are
    // destroyed only afterwards.
    if (_cookie) CoRevokeClassObject(_cookie);
}

namespace {

// {5E1A0F02-7C3B-4D2E-9A10-6B8F2C4D1E00}
constexpr CLSID CLSID_BareProtocol{0x5E1A0F02, 0x7C3B, 0x4D2E, {0x9A, 0x10, 0x6B, 0x8F, 0x2C, 0x4D, 0x1E, 0x00}};

class BareProtocol : public CMMDriverLib::CCNCProtocolImpl {
public:
    // Names the CProtocolImpl lookup explicitly, so the object answers the interfaces which that
    // base answers.
    HRESULT internalQueryInterface(REFIID iid, void** ppv) { return CProtocolImpl::internalQueryInterface(iid, ppv); }
};

// At namespace scope, so it outlasts the registration object; a protocol made by the factory may
// still be alive when that object goes.
com::ModuleLock g_bareLock;

HRESULT createBareProtocol(IUnknown* outer, REFIID riid, void** ppv)
{
    return com::createInstance<BareProtocol>(g_bareLock, outer, riid, ppv);
}

}  // namespace

BareProtocolClass::BareProtocolClass() : RegisteredClass(kProgId, CLSID_BareProtocol, &createBareProtocol) {}

// The two bases sit at different addresses, so each answer needs its own cast. IUnknown goes
// through IParentConnector every time, which keeps the identity pointer constant as COM requires.
HRESULT FakeParentConnector::QueryInterface(REFIID iid, void** ppv)
{
    *ppv = nullptr;
    if (iid == IID_IUnknown || iid == IID_IParentConnector)
        *ppv = static_cast<IParentConnector*>(this);
    else if (iid == IID__IConnectorParent && asParent)
        *ppv = static_cast<_IConnectorParent*>(this);
    else
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

// A set `failWith` returns before `*pp` is touched. A null `next` is still a success: the caller
// gets S_OK with a null pointer.
HRESULT FakeParentConnector::GetConnector(IParentConnector** pp)
{
    if (failWith != S_OK) return failWith;
    *pp = next;
    if (next) next->AddRef();
    return S_OK;
}

HRESULT FakeParentConnector::GetControlledObject(IUnknown** pp)
{
    if (failWith != S_OK) return failWith;
    *pp = controlled;
    if (controlled) controlled->AddRef();
    return S_OK;
}

FakeHost::FakeHost() = default;

FakeHost::~FakeHost()
{
    // The COM objects belong to the apartment thread and must be released there. The call
    // completes before `_thread` itself is destroyed as a member.
    _thread.run([this] { releaseHere(); });
}

// Can run twice: after the first pass the list is empty and the pointers are null, so the
// destructor's later call does nothing.
void FakeHost::releaseHere()
{
    for (ICMMCNCController* c : _controllers)
        if (c) c->Release();
    _controllers.clear();
    // The members are cleared before the last Release, so code that runs during it and asks this
    // host finds no protocol or status instead of a dying one.
    ICMMProtocol* protocol = _protocol;
    _protocol = nullptr;
    _framework = nullptr;
    if (protocol) protocol->Release();
}

HRESULT FakeHost::create(const std::string& progId)
{
    return _thread.run([&]() -> HRESULT {
        BSTR name = com::toBstr(progId);
        CLSID clsid{};
        HRESULT hr = CLSIDFromProgID(name, &clsid);
        SysFreeString(name);
        if (FAILED(hr)) return hr;
        // `_protocol` is stored at once, so if the framework query below fails the destructor
        // still releases it, while `_framework` stays null.
        hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_ICMMProtocol,
                              reinterpret_cast<void**>(&_protocol));
        if (FAILED(hr)) return hr;
        CMMDriverLib::IProtocolFramework* base = nullptr;
        hr = _protocol->QueryInterface(CMMDriverLib::IID_IProtocolFramework, reinterpret_cast<void**>(&base));
        if (FAILED(hr)) return hr;
        // A borrowed pointer: `base` is released on the next line, and the reference in
        // `_protocol` is what keeps the framework object alive.
        _framework = base->Framework();
        base->Release();
        return S_OK;
    });
}

HRESULT FakeHost::setScript(const std::string& path)
{
    return _thread.run([&]() -> HRESULT {
        if (!_protocol) return E_UNEXPECTED;
        ICMMProtocolConfigurator* configurator = nullptr;
        HRESULT hr = _protocol->get_Configurator(&configurator);
        if (FAILED(hr)) return hr;
        if (!configurator) return E_NOINTERFACE;
        // GetIDsOfNames takes non-const OLECHAR pointers, so the name lives in a writable string.
        std::u16string member = u"ScriptFilename";
        OLECHAR* names[] = {member.data()};
        DISPID id = 0;
        hr = configurator->GetIDsOfNames(GUID_NULL, names, 1, 0, &id);
        if (SUCCEEDED(hr)) {
            VARIANT value;
            VariantInit(&value);
            value.vt = VT_BSTR;
            value.bstrVal = com::toBstr(path);
            // IDispatch expects the new value of a property put to be a named argument with
            // DISPID_PROPERTYPUT, hence one argument and one named id.
            DISPID put = DISPID_PROPERTYPUT;
            DISPPARAMS params{&value, &put, 1, 1};
            hr = configurator->Invoke(id, GUID_NULL, 0, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr);
            // Frees the BSTR made for the path, whether or not Invoke succeeded.
            VariantClear(&value);
        }
        configurator->Release();
        return hr;
    });
}

HRESULT FakeHost::connect(bool connect)
{
    return _thread.run([&]() -> HRESULT {
        if (!_protocol) return E_UNEXPECTED;
        // VARIANT_TRUE is -1, not 1, so the bool is mapped instead of cast.
        return _protocol->put_Connected(connect ? VARIANT_TRUE : VARIANT_FALSE);
    });
}

int FakeHost::addController()
{
    return _thread.run([&]() -> int {
        ICMMCNCController* c = nullptr;
        if (!_protocol || FAILED(_protocol->GetCNCControllingObject(&c)) || !c) return -1;
        _controllers.push_back(c);
        // The first controller gets 0, the next 1. Entries are removed only by `releaseHere`, so
        // an index keeps its meaning until then.
        return static_cast<int>(_controllers.size()) - 1;
    });
}

ICMMCNCController* FakeHost::controller(int index) const
{
    // The sign test comes before the cast; otherwise the -1 of a failed `addController` would turn
    // into a huge unsigned value.
    if (index < 0 || static_cast<std::size_t>(index) >= _controllers.size()) return nullptr;
    return _controllers[static_cast<std::size_t>(index)];
}

namespace {
// A bad index ends here with E_INVALIDARG and never reaches the apartment thread, so the caller's
// `status` is left as it was.
template <class F>
HRESULT onController(testsupport::StaThread& thread, ICMMCNCController* c, F f)
{
    if (!c) return E_INVALIDARG;
    return thread.run([&]() -> HRESULT { return f(c); });
}
}  // namespace

HRESULT FakeHost::lock(int index)
{
    return onController(_thread, controller(index), [](ICMMCNCController* c) { return c->LockCNCControl(); });
}

HRESULT FakeHost::unlock(int index)
{
    return onController(_thread, controller(index), [](ICMMCNCController* c) { return c->UnlockCNCControl(); });
}

bool FakeHost::holdsLock(int index)
{
    // The call's HRESULT is dropped; starting from VARIANT_FALSE makes a bad index read as not
    // holding the lock.
    VARIANT_BOOL has = VARIANT_FALSE;
    onController(_thread, controller(index), [&](ICMMCNCController* c) { return c->HasCNCControlLock(&has); });
    return has != VARIANT_FALSE;
}

HRESULT FakeHost::home(int index, ::status* result)
{
    return onController(_thread, controller(index), [&](ICMMCNCController* c) { return c->Home(result); });
}

HRESULT FakeHost::rapidMoveTo(int index, double x, double y, double z, ::status* result)
{
    return onController(_thread, controller(index),
                        [&](ICMMCNCController* c) { return c->RapidMoveTo(x, y, z, result); });
}

HRESULT FakeHost::measureTo(int index, double x, double y, double z, double i, double j, double k, ::status* result)
{
    return onController(_thread, controller(index),
                        [&](ICMMCNCController* c) { return c->MeasureTo(x, y, z, i, j, k, result); });
}

HRESULT FakeHost::safeMoveTo(int index, double x, double y, double z, ::status* result)
{
    return onController(_thread, controller(index),
                        [&](ICMMCNCController* c) { return c->SafeMoveTo(x, y, z, result); });
}

HRESULT FakeHost::touchPoint(int index, double x, double y, double z, ::status* result)
{
    return onController(_thread, controller(index),
                        [&](ICMMCNCController* c) { return c->TouchPoint(x, y, z, result); });
}

HRESULT FakeHost::multipointMove(int index, const std::vector<double>& points, ::status* result)
{
    return onController(_thread, controller(index), [&](ICMMCNCController* c) -> HRESULT {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_ARRAY | VT_R8;
        // Six doubles make two points. The length is not checked here, so a test can pass an
        // incomplete point and see the controller's own refusal.
        v.parray = SafeArrayCreateVector(VT_R8, 0, static_cast<ULONG>(points.size()));
        if (!v.parray) return E_OUTOFMEMORY;
        for (LONG k = 0; k < static_cast<LONG>(points.size()); ++k) {
            double d = points[static_cast<std::size_t>(k)];
            SafeArrayPutElement(v.parray, &k, &d);
        }
        const HRESULT hr = c->MultipointMove(v, result);
        // The variant owns the array, so this destroys it too; the result was saved first.
        VariantClear(&v);
        return hr;
    });
}

HRESULT FakeHost::cancel(int index)
{
    return onController(_thread, controller(index), [](ICMMCNCController* c) { return c->CancelCurrentCNCAction(); });
}

// Read on the calling thread, not through `run`. Null again once `releaseHere` has run.
CMMDriverLib::CThreadSafeCMMProtocolStatus* FakeHost::status() const
{
    return _framework ? &_framework->ProtocolStatus() : nullptr;
}

}  // namespace cmmhost
