// Proxies for the protocol object's calls into an engine on its own
// apartment thread: _IScriptEngine, IDispatch for the command dispatch it
// hands out, its probe head and probe database; and the protocol's
// call-back for the engine. Interface arguments cross through the global interface table,
// so the receiving side gets the object itself when it may call it directly
// (same apartment, multi-threaded apartment) and a proxy otherwise.
// Values inside VARIANT arguments are passed as they are.

#include "clients/scriptbridge/ScriptBridge_i.h"
#include "clients/scriptbridge/ScriptManagement.h"
#include "platform/com/Proxy.h"

namespace scriptbridge {

namespace {

// The table is one per process, so a cookie entered through one pointer is valid through another.
// The caller releases the result, which is null when COM cannot create it, for instance on a
// thread where COM is not initialized.
IGlobalInterfaceTable* globalTable()
{
    IGlobalInterfaceTable* table = nullptr;
    CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_INPROC_SERVER, IID_IGlobalInterfaceTable,
                     reinterpret_cast<void**>(&table));
    return table;
}

// An interface pointer of the calling apartment, entered in the table for
// the other side and revoked when it goes.
class GlobalEntry {
public:
    // A cookie of 0 means that nothing is entered: the object was null, there was no table, or the
    // registration failed. Callers check cookie() instead of an error code.
    GlobalEntry(IUnknown* object, REFIID iid) : _table(globalTable())
    {
        if (object && _table && FAILED(_table->RegisterInterfaceInGlobal(object, iid, &_cookie))) _cookie = 0;
    }
    ~GlobalEntry()
    {
        // The revocation needs the table, so it comes before the table's release. It also drops
        // the reference that the table held on the object.
        if (_cookie) _table->RevokeInterfaceFromGlobal(_cookie);
        if (_table) _table->Release();
    }
    // A copy would revoke the same cookie a second time.
    GlobalEntry(const GlobalEntry&) = delete;
    GlobalEntry& operator=(const GlobalEntry&) = delete;

    DWORD cookie() const { return _cookie; }
    // The object for the calling apartment.
    HRESULT get(REFIID iid, void** ppv) const
    {
        *ppv = nullptr;
        // A nonzero cookie also proves that _table is set, so the next line needs no check of its
        // own.
        if (!_cookie) return E_UNEXPECTED;
        // Hands out a counted reference, which the caller releases in the apartment where it
        // asked.
        return _table->GetInterfaceFromGlobal(_cookie, iid, ppv);
    }

private:
    IGlobalInterfaceTable* _table;
    DWORD _cookie = 0;
};

// Runs `produce` in the owner's apartment (through `forward`) and hands its
// interface to the caller's apartment.
template <class I, class Forward, class Produce>
HRESULT passOut(Forward forward, WORD method, REFIID iid, I** out, Produce produce)
{
    // The interface crosses in three steps: produced and registered in the owner's apartment,
    // fetched by cookie in the caller's, then revoked. *out is null unless the last fetch
    // succeeds.
    if (!out) return E_POINTER;
    *out = nullptr;
    IGlobalInterfaceTable* table = globalTable();
    if (!table) return CO_E_NOTINITIALIZED;
    DWORD cookie = 0;
    // The body writes to this frame's cookie and uses its table by reference, so `forward` has to
    // finish the body before it returns.
    HRESULT hr = forward(method, [&] {
        I* object = nullptr;
        HRESULT r = produce(&object);
        // Success without an object enters nothing: the cookie stays 0, *out stays null and the
        // success code goes back unchanged.
        if (SUCCEEDED(r) && object) {
            const HRESULT g = table->RegisterInterfaceInGlobal(object, iid, &cookie);
            if (FAILED(g)) r = g;
        }
        // The table holds a reference of its own by now, so the produced one can go. This must
        // happen here, in the apartment that the pointer belongs to.
        if (object) object->Release();
        return r;
    });
    if (cookie) {
        const HRESULT g = table->GetInterfaceFromGlobal(cookie, iid, reinterpret_cast<void**>(out));
        table->RevokeInterfaceFromGlobal(cookie);
        // Replaces only a success, so an earlier error is not hidden, and a success such as
        // S_FALSE survives a good fetch.
        if (SUCCEEDED(hr) && FAILED(g)) hr = g;
    }
    table->Release();
    return hr;
}

// The members of IDispatch (slots 3 to 6) for a proxy of `I`.
template <class I>
class DispatchMembers : public com::Proxy<I> {
public:
    // The number given to `forward` is the method's place in the interface's table. IUnknown takes
    // 0 to 2 and IDispatch 3 to 6, so the interfaces built on this class count their own methods
    // from 7.
    DispatchMembers(IUnknown* target, com::ApartmentRef owner, REFIID iid)
        : com::Proxy<I>(target, std::move(owner), iid)
    {
    }
    HRESULT GetTypeInfoCount(UINT* pctinfo) override
    {
        // `this->` is required, because the base depends on the template parameter and its names
        // are not found otherwise. The target writes straight into the caller's variable.
        return this->forward(3, [&] { return this->target()->GetTypeInfoCount(pctinfo); });
    }
    HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override
    {
        return this->forward(4, [&] { return this->target()->GetTypeInfo(index, lcid, info); });
    }
    HRESULT GetIDsOfNames(REFIID riid, OLECHAR** names, UINT count, LCID lcid, DISPID* ids) override
    {
        return this->forward(5, [&] { return this->target()->GetIDsOfNames(riid, names, count, lcid, ids); });
    }
    HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* excepInfo, UINT* argErr) override
    {
        // The arguments are captured by reference: params, result and excepInfo remain the
        // caller's storage and have to stay valid until the call is back.
        return this->forward(6, [&] {
            return this->target()->Invoke(id, riid, lcid, flags, params, result, excepInfo, argErr);
        });
    }
};

// Carries the command dispatch that get_Dispatch hands out; with it, script functions called from
// another apartment run in the one that owns the script.
class DispatchProxy final : public DispatchMembers<IDispatch> {
public:
    DispatchProxy(IUnknown* target, com::ApartmentRef owner) : DispatchMembers(target, std::move(owner), IID_IDispatch)
    {
    }
};

// The engine's probe-head object, for the protocol's apartment.
class ProbeHeadProxy final : public DispatchMembers<IIndexableProbeHeadProtocol> {
public:
    ProbeHeadProxy(IUnknown* target, com::ApartmentRef owner)
        : DispatchMembers(target, std::move(owner), IID_IIndexableProbeHeadProtocol)
    {
    }
    HRESULT SetAngles(double a, double b, status* result) override
    {
        // The first slot after IDispatch. The numbers here and in the next class follow the order
        // of the interface's methods, so a method put in between shifts those behind it.
        return forward(7, [&] { return target()->SetAngles(a, b, result); });
    }
    HRESULT GetAngles(double* a, double* b) override
    {
        return forward(8, [&] { return target()->GetAngles(a, b); });
    }
    HRESULT AnglesAreTrusted(VARIANT_BOOL trustInitialValues, VARIANT_BOOL* trusted) override
    {
        return forward(9, [&] { return target()->AnglesAreTrusted(trustInitialValues, trusted); });
    }
};

// The script's custom probe database, for the protocol's apartment.
class ProbeDatabaseProxy final : public DispatchMembers<ISimpleProbeDatabase> {
public:
    ProbeDatabaseProxy(IUnknown* target, com::ApartmentRef owner)
        : DispatchMembers(target, std::move(owner), IID_ISimpleProbeDatabase)
    {
    }
    HRESULT get_ActiveSensorName(BSTR* pVal) override
    {
        return forward(7, [&] { return target()->get_ActiveSensorName(pVal); });
    }
    HRESULT get_ActiveSensorType(_PROBESENSORTYPE* pVal) override
    {
        return forward(8, [&] { return target()->get_ActiveSensorType(pVal); });
    }
    HRESULT EditDatabase() override { return forward(9, [&] { return target()->EditDatabase(); }); }
    HRESULT CalibrateActiveSensor() override
    {
        return forward(10, [&] { return target()->CalibrateActiveSensor(); });
    }
    HRESULT get_Property(_SENSORPROPERTY prop, VARIANT* pVal) override
    {
        return forward(11, [&] { return target()->get_Property(prop, pVal); });
    }
    HRESULT Compensate(VARIANT* pVal) override { return forward(12, [&] { return target()->Compensate(pVal); }); }
    HRESULT Uncompensate(VARIANT* pVal) override
    {
        return forward(13, [&] { return target()->Uncompensate(pVal); });
    }
    // `where` is a shallow copy of the caller's VARIANT. It is not cleared here, so a string or
    // object inside stays the caller's.
    HRESULT Save(VARIANT where) override { return forward(14, [&] { return target()->Save(where); }); }
    HRESULT Load(VARIANT where) override { return forward(15, [&] { return target()->Load(where); }); }
    HRESULT get_Protocol(ICMMProtocol** pVal) override
    {
        // The one method of this interface that returns an interface pointer; a plain `forward`
        // would give the caller a pointer that belongs to the owner's apartment.
        return passOut(call(), 16, IID_ICMMProtocol, pVal, [&](ICMMProtocol** p) { return target()->get_Protocol(p); });
    }
    HRESULT ActivateSensor(BSTR vCard, LONG parentWnd, _ACTIVATESENSORRESULT* pResult) override
    {
        return forward(17, [&] { return target()->ActivateSensor(vCard, parentWnd, pResult); });
    }
    HRESULT ReconcileSensor(BSTR* vCard, LONG parentWnd) override
    {
        // The string is in and out: the target gets the address of the caller's BSTR and may
        // replace it, and the caller frees whatever it holds afterwards.
        return forward(18, [&] { return target()->ReconcileSensor(vCard, parentWnd); });
    }
    HRESULT EditSensor(BSTR* vCard, LONG parentWnd) override
    {
        return forward(19, [&] { return target()->EditSensor(vCard, parentWnd); });
    }
    HRESULT get_SensorProperty(BSTR vCard, _SENSORPROPERTY prop, VARIANT* pVal) override
    {
        return forward(20, [&] { return target()->get_SensorProperty(vCard, prop, pVal); });
    }

private:
    // Wraps `forward` as an object that the free function passOut can call. It captures `this`, so
    // it must not be kept beyond the proxy's life; passOut uses it only during the call.
    std::function<HRESULT(WORD, const std::function<HRESULT()>&)> call()
    {
        return [this](WORD method, const std::function<HRESULT()>& body) { return forward(method, body); };
    }
};

// The protocol's call-back, for an engine's apartment.
class EngineCallbackProxy final : public com::Proxy<_IScriptEngineCallback> {
public:
    // Derives from Proxy directly, as the interface has no IDispatch part: its own first method is
    // at 3.
    EngineCallbackProxy(IUnknown* target, com::ApartmentRef owner)
        : Proxy(target, std::move(owner), IID__IScriptEngineCallback)
    {
    }
    HRESULT ProbeDatabaseHasChanged() override
    {
        // Runs against the direction of the other proxies: the engine's side calls, and the body
        // runs in the protocol's apartment.
        return forward(3, [&] { return target()->ProbeDatabaseHasChanged(); });
    }
};

// Brings the calls into the engine's apartment, where the script and its timer live. The interface
// has no IDispatch part, so its twelve methods take slots 3 to 14.
class ScriptEngineProxy final : public com::Proxy<_IScriptEngine> {
public:
    ScriptEngineProxy(IUnknown* target, com::ApartmentRef owner)
        : Proxy(target, std::move(owner), IID__IScriptEngine)
    {
    }
    HRESULT Shutdown() override { return forward(3, [&] { return target()->Shutdown(); }); }
    HRESULT get_Dispatch(IDispatch** pVal) override
    {
        // The dispatch is made in the engine's apartment, and the caller receives a pointer for
        // its own. Each call enters the table anew and revokes the entry before it returns.
        return passOut(call(), 4, IID_IDispatch, pVal, [&](IDispatch** d) { return target()->get_Dispatch(d); });
    }
    HRESULT Run() override { return forward(5, [&] { return target()->Run(); }); }
    HRESULT Stop() override { return forward(6, [&] { return target()->Stop(); }); }
    HRESULT IsRunning() override { return forward(7, [&] { return target()->IsRunning(); }); }
    // The framework's connector (ICMMProtocolScriptManagement) may be called
    // from any thread: it goes as it is.
    HRESULT put_ManagementObject(IUnknown* newVal) override
    {
        // Null detaches the engine from its management object; there is no pointer to carry over.
        if (!newVal) return forward(8, [&] { return target()->put_ManagementObject(nullptr); });
        ICMMProtocolScriptManagement* connector = nullptr;
        if (SUCCEEDED(newVal->QueryInterface(IID_ICMMProtocolScriptManagement, reinterpret_cast<void**>(&connector)))) {
            // The reference from the query is held across the call and released after it, so an
            // engine that wants to keep the connector has to count it itself.
            const HRESULT put = forward(8, [&] { return target()->put_ManagementObject(connector); });
            connector->Release();
            return put;
        }
        // For an object without the connector interface. The entry is a local of this method, so
        // it is revoked only after the forwarded call has used the cookie.
        GlobalEntry entry(newVal, IID_IUnknown);
        // The engine is not called in this case and keeps the management object it had.
        if (!entry.cookie()) return E_UNEXPECTED;
        return forward(8, [&] {
            IUnknown* object = nullptr;
            // Runs in the engine's apartment, so the pointer fetched is one that the engine may
            // call. It is released there too, once the engine has taken what it needs.
            const HRESULT hr = entry.get(IID_IUnknown, reinterpret_cast<void**>(&object));
            if (FAILED(hr)) return hr;
            const HRESULT put = target()->put_ManagementObject(object);
            object->Release();
            return put;
        });
    }
    HRESULT GetProbeHeadProtocol(IIndexableProbeHeadProtocol** out) override
    {
        return passOut(call(), 9, IID_IIndexableProbeHeadProtocol, out,
                       [&](IIndexableProbeHeadProtocol** p) { return target()->GetProbeHeadProtocol(p); });
    }
    HRESULT ResetAveragedTrackingPoints() override
    {
        return forward(10, [&] { return target()->ResetAveragedTrackingPoints(); });
    }
    HRESULT GetCustomProbeDatabase(ISimpleProbeDatabase** out) override
    {
        // An engine without a database of its own answers E_NOTIMPL with a null pointer: nothing
        // is registered, the cookie stays 0, and the caller gets E_NOTIMPL and null.
        return passOut(call(), 11, IID_ISimpleProbeDatabase, out,
                       [&](ISimpleProbeDatabase** p) { return target()->GetCustomProbeDatabase(p); });
    }
    HRESULT get_ErrorRaised(VARIANT_BOOL* pVal) override
    {
        return forward(12, [&] { return target()->get_ErrorRaised(pVal); });
    }
    HRESULT put_ErrorRaised(VARIANT_BOOL newVal) override
    {
        return forward(13, [&] { return target()->put_ErrorRaised(newVal); });
    }
    HRESULT ResetProbeHeadAnglesChanged() override
    {
        return forward(14, [&] { return target()->ResetProbeHeadAnglesChanged(); });
    }

private:
    std::function<HRESULT(WORD, const std::function<HRESULT()>&)> call()
    {
        return [this](WORD method, const std::function<HRESULT()>& body) { return forward(method, body); };
    }
};

// These constants are not used by name; their constructors do the work when the module's statics
// are initialized. Each id has to match the one that the proxy class passes to its base, and a new
// interface with a proxy needs its own line here.
const com::ProxyRegistration g_engineProxy(IID__IScriptEngine, &com::makeProxy<ScriptEngineProxy, _IScriptEngine>);
const com::ProxyRegistration g_dispatchProxy(IID_IDispatch, &com::makeProxy<DispatchProxy, IDispatch>);
const com::ProxyRegistration g_probeHeadProxy(IID_IIndexableProbeHeadProtocol,
                                              &com::makeProxy<ProbeHeadProxy, IIndexableProbeHeadProtocol>);
const com::ProxyRegistration g_probeDatabaseProxy(IID_ISimpleProbeDatabase,
                                                  &com::makeProxy<ProbeDatabaseProxy, ISimpleProbeDatabase>);
const com::ProxyRegistration g_callbackProxy(IID__IScriptEngineCallback,
                                             &com::makeProxy<EngineCallbackProxy, _IScriptEngineCallback>);

}  // namespace

}  // namespace scriptbridge
