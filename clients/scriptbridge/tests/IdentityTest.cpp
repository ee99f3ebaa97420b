// The COM identity of the driver's objects, made through the driver's own
// module in this process, on a host STA thread.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clients/scriptbridge/CMMProtocolScript.h"
#include "clients/scriptbridge/Debug.h"
#include "clients/scriptbridge/ProbeHeadForScript.h"
#include "clients/scriptbridge/ScriptBridgeApp.h"
#include "clients/scriptbridge/ScriptBridgeModule.h"
#include "clients/scriptbridge/SynchronousCNCCall.h"
#include "platform/cmmdriver/CMMDriverLib.h"
#include "platform/cmmdriver/testing/FakeHost.h"
#include "platform/win/Threads.h"
#include "testing/ComTestSupport.h"
#include "testing/RegistryTestSupport.h"

using scriptbridge::module;

namespace {

class Identity : public ::testing::Test {
protected:
    static void SetUpTestSuite() { scriptbridge::theApp().InitInstance(); }
    static void TearDownTestSuite() { scriptbridge::theApp().ExitInstance(); }

    void SetUp() override
    {
        ASSERT_EQ(S_OK, module().DllRegisterServer());
        ASSERT_EQ(S_OK, CMMDriverLib::RegisterHostPackage());
    }
    void TearDown() override { EXPECT_EQ(0, module().lockCount().count()); }

    template <class F>
    void onHost(F f)
    {
        host.run(f);
    }

    // Made by the module's own class factory.
    static HRESULT create(const CLSID& clsid, IUnknown* outer, const IID& iid, void** ppv)
    {
        IClassFactory* factory = nullptr;
        HRESULT hr = module().DllGetClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory));
        if (FAILED(hr)) return hr;
        hr = factory->CreateInstance(outer, iid, ppv);
        factory->Release();
        return hr;
    }
    template <class I>
    static I* make(const CLSID& clsid, const IID& iid)
    {
        I* p = nullptr;
        EXPECT_EQ(S_OK, create(clsid, nullptr, iid, reinterpret_cast<void**>(&p)));
        return p;
    }

    testsupport::TempRegistryStore store;
    testsupport::StaThread host;
};

template <class I>
I* query(IUnknown* u, const IID& iid)
{
    I* p = nullptr;
    EXPECT_EQ(S_OK, u->QueryInterface(iid, reinterpret_cast<void**>(&p)));
    return p;
}

IUnknown* identity(IUnknown* u)
{
    IUnknown* id = query<IUnknown>(u, IID_IUnknown);
    id->Release();
    return id;
}

const std::vector<IID>& protocolInterfaces()
{
    static const std::vector<IID> all = {IID_ISupportErrorInfo,       IID_IProvideClassInfo, IID_IProvideClassInfo2,
                                         IID_IObjectSafety,           IID__IScriptEngineCallback, IID_ICMMProtocol,
                                         IID_IDispatch,               IID_IConnectionPointContainer,
                                         IID__IConnectorParent,       IID_IConnectorChild};
    return all;
}

// An owner of a probe-head object, counting its references.
class Owner final : public IUnknown {
public:
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    ULONG refs = 1;
};

// A sink of _ICMMProtocolEvents.
class EventSink final : public IDispatch {
public:
    explicit EventSink(const IID& iid) : _iid(iid) {}
    HRESULT QueryInterface(REFIID iid, void** ppv) override
    {
        if (iid != IID_IUnknown && iid != IID_IDispatch && iid != _iid) return E_NOINTERFACE;
        *ppv = this;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, OLECHAR**, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return S_OK; }
    ULONG refs = 1;

private:
    IID _iid;
};

GUID libraryOf(IDispatch* d)
{
    ITypeInfo* info = nullptr;
    EXPECT_EQ(S_OK, d->GetTypeInfo(0, 0, &info));
    ITypeLib* lib = nullptr;
    info->GetContainingTypeLib(&lib, nullptr);
    TLIBATTR* attr = nullptr;
    lib->GetLibAttr(&attr);
    const GUID id = attr->guid;
    lib->ReleaseTLibAttr(attr);
    lib->Release();
    info->Release();
    return id;
}

}  // namespace

TEST_F(Identity, ProtocolObjectAnswersItsInterfacesPlainAndAggregated)
{
    onHost([&] {
        IUnknown* plain = make<IUnknown>(CLSID_CMMProtocolScript, IID_IUnknown);
        ASSERT_NE(nullptr, plain);
        EXPECT_EQ(1, module().lockCount().count());
        for (const IID& iid : protocolInterfaces()) {
            IUnknown* p = query<IUnknown>(plain, iid);
            ASSERT_NE(nullptr, p) << com::guidText(iid);
            EXPECT_EQ(plain, identity(p));
            p->Release();
        }
        // The identity is the first interface of the table.
        ISupportErrorInfo* first = query<ISupportErrorInfo>(plain, IID_ISupportErrorInfo);
        EXPECT_EQ(static_cast<IUnknown*>(first), plain);
        first->Release();
        void* none = &none;
        for (const IID& absent : {IID_IClassFactory, IID_ISynchronousCNCCall, IID_IIndexableProbeHeadProtocol}) {
            EXPECT_EQ(E_NOINTERFACE, plain->QueryInterface(absent, &none));
            EXPECT_EQ(nullptr, none);
        }
        auto* object = static_cast<scriptbridge::CMMProtocolScript*>(static_cast<ISupportErrorInfo*>(plain));
        EXPECT_EQ(std::this_thread::get_id(), object->creatingThread());
        EXPECT_EQ(0u, plain->Release());

        testsupport::AggregatingOuter outer;
        EXPECT_EQ(CLASS_E_NOAGGREGATION, create(CLSID_CMMProtocolScript, &outer, IID_ICMMProtocol, &none));
        ASSERT_EQ(S_OK, create(CLSID_CMMProtocolScript, &outer, IID_IUnknown, reinterpret_cast<void**>(&outer.inner)));
        EXPECT_EQ(outer.inner, identity(outer.inner));  // the inner unknown
        for (const IID& iid : protocolInterfaces()) {
            IUnknown* p = query<IUnknown>(&outer, iid);
            ASSERT_NE(nullptr, p);
            EXPECT_EQ(static_cast<IUnknown*>(&outer), identity(p));
            p->Release();
        }
        EXPECT_EQ(1u, outer.refs);
        // The base's request for the controlling unknown answers the outer object.
        _IConnectorParent* parent = query<_IConnectorParent>(&outer, IID__IConnectorParent);
        EXPECT_EQ(&outer, static_cast<CMMDriverLib::CProtocolImpl*>(parent)->GetControllingUnknown());
        parent->Release();
        EXPECT_EQ(0u, outer.inner->Release());
    });
}

TEST_F(Identity, TheProtocolsConnectorChildLinkKeepsTheParentConnectorForItsCreatingThread)
{
    onHost([&] {
        IUnknown* protocol = make<IUnknown>(CLSID_CMMProtocolScript, IID_IUnknown);
        ASSERT_NE(nullptr, protocol);
        IConnectorChild* child = query<IConnectorChild>(protocol, IID_IConnectorChild);
        ASSERT_NE(nullptr, child);
        auto* object = static_cast<scriptbridge::CMMProtocolScript*>(static_cast<ISupportErrorInfo*>(protocol));
        EXPECT_EQ(win::GetCurrentThreadId(), object->connectorChild().ownerThread());
        _IConnectorParent* parent = reinterpret_cast<_IConnectorParent*>(protocol);
        EXPECT_EQ(S_OK, child->get_ParentObject(&parent));
        EXPECT_EQ(nullptr, parent) << "no parent connector at creation";
        cmmhost::FakeParentConnector connector, controlled;
        connector.controlled = static_cast<IParentConnector*>(&controlled);
        EXPECT_EQ(S_OK, child->putref_ParentConnector(&connector));
        EXPECT_EQ(S_OK, child->get_ParentObject(&parent));
        EXPECT_EQ(static_cast<_IConnectorParent*>(&controlled), parent);
        parent->Release();
        // Apart from the base's connector reference.
        _IConnectorParent* base = query<_IConnectorParent>(protocol, IID__IConnectorParent);
        EXPECT_EQ(S_OK, base->get_ParentConnector(&parent));
        EXPECT_EQ(nullptr, parent);
        base->Release();
        child->Release();
        EXPECT_EQ(2u, connector.refs);
        EXPECT_EQ(0u, protocol->Release());
        EXPECT_EQ(1u, connector.refs) << "released with the protocol";
    });
}

TEST_F(Identity, CreationThatFinalConstructRefusesGivesNoObject)
{
    onHost([&] {
        for (HRESULT refusal : {S_FALSE, E_FAIL}) {
            CMMDriverLib::CProtocolImpl::failNextFinalConstructForTesting(refusal);
            void* p = &p;
            EXPECT_EQ(refusal, create(CLSID_CMMProtocolScript, nullptr, IID_ICMMProtocol, &p));
            EXPECT_EQ(nullptr, p);
            EXPECT_EQ(0, module().lockCount().count());
            EXPECT_EQ(S_OK, CMMDriverLib::CMMDriverLibCanUnloadNow());
        }
        // A failed factory creation is tried again at the next request.
        module().server().failNextFactoryForTesting();
        void* f = nullptr;
        module().Term();
        EXPECT_EQ(E_OUTOFMEMORY, module().DllGetClassObject(CLSID_SynchronousCNCCall, IID_IClassFactory, &f));
        EXPECT_EQ(S_OK, module().DllGetClassObject(CLSID_SynchronousCNCCall, IID_IClassFactory, &f));
        static_cast<IClassFactory*>(f)->Release();
        EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE, module().DllGetClassObject(CLSID_ProbeHeadForScript, IID_IClassFactory, &f));
    });
}

TEST_F(Identity, SafetyErrorInfoAndClassInformationOfEachObject)
{
    onHost([&] {
        Owner owner;
        scriptbridge::ProbeHeadForScript probeHead(owner);
        IUnknown* protocol = make<IUnknown>(CLSID_CMMProtocolScript, IID_IUnknown);
        IUnknown* call = make<IUnknown>(CLSID_SynchronousCNCCall, IID_IUnknown);
        IUnknown* head = static_cast<ISupportErrorInfo*>(&probeHead);
        struct Object {
            IUnknown* unknown;
            IID own;
        };
        for (const Object& o : {Object{protocol, IID_ICMMProtocol}, Object{call, IID_ISynchronousCNCCall},
                                Object{head, IID_IIndexableProbeHeadProtocol}}) {
            IObjectSafety* safety = query<IObjectSafety>(o.unknown, IID_IObjectSafety);
            DWORD supported = 0, enabled = 0;
            EXPECT_EQ(S_OK, safety->SetInterfaceSafetyOptions(o.own, 1, 1));
            EXPECT_EQ(S_OK, safety->GetInterfaceSafetyOptions(o.own, &supported, &enabled));
            EXPECT_EQ(1u, supported);
            EXPECT_EQ(1u, enabled);
            EXPECT_EQ(E_FAIL, safety->SetInterfaceSafetyOptions(o.own, 2, 2));
            EXPECT_EQ(S_OK, safety->GetInterfaceSafetyOptions(o.own, &supported, &enabled));
            EXPECT_EQ(1u, enabled);
            EXPECT_EQ(S_OK, safety->SetInterfaceSafetyOptions(o.own, 1, 0));
            EXPECT_EQ(S_OK, safety->GetInterfaceSafetyOptions(o.own, &supported, &enabled));
            EXPECT_EQ(0u, enabled);
            EXPECT_EQ(E_POINTER, safety->GetInterfaceSafetyOptions(o.own, nullptr, &enabled));
            EXPECT_EQ(E_NOINTERFACE, safety->SetInterfaceSafetyOptions(IID_IClassFactory, 1, 1));
            EXPECT_EQ(E_NOINTERFACE, safety->GetInterfaceSafetyOptions(IID_IClassFactory, &supported, &enabled));
            EXPECT_EQ(0u, supported);
            safety->Release();

            ISupportErrorInfo* errors = query<ISupportErrorInfo>(o.unknown, IID_ISupportErrorInfo);
            EXPECT_EQ(S_OK, errors->InterfaceSupportsErrorInfo(o.own));
            for (const IID& other : {IID_IDispatch, IID_IUnknown, IID_ISupportErrorInfo, IID_IObjectSafety})
                EXPECT_EQ(S_FALSE, errors->InterfaceSupportsErrorInfo(other));
            errors->Release();
        }
        struct ClassInfo {
            IUnknown* unknown;
            const char* name;
            IID source;
        };
        for (const ClassInfo& c : {ClassInfo{protocol, "CMMProtocolScript", DIID__ICMMProtocolEvents},
                                   ClassInfo{head, "ProbeHeadForScript", DIID__IIndexableProbeHeadProtocolEvents}}) {
            IProvideClassInfo2* info = query<IProvideClassInfo2>(c.unknown, IID_IProvideClassInfo2);
            GUID guid = IID_IDispatch;
            EXPECT_EQ(S_OK, info->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &guid));
            EXPECT_EQ(c.source, guid);
            EXPECT_EQ(E_FAIL, info->GetGUID(0, &guid));
            EXPECT_EQ(GUID_NULL, guid);
            EXPECT_EQ(E_POINTER, info->GetGUID(1, nullptr));
            ITypeInfo* type = nullptr;
            ASSERT_EQ(S_OK, info->GetClassInfo(&type));
            BSTR name = nullptr;
            type->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr);
            EXPECT_EQ(c.name, com::fromBstr(name));
            SysFreeString(name);
            TYPEATTR* attr = nullptr;
            type->GetTypeAttr(&attr);
            EXPECT_EQ(TKIND_COCLASS, attr->typekind);
            type->ReleaseTypeAttr(attr);
            type->Release();
            info->Release();
        }
        EXPECT_EQ(1u, owner.refs);
        protocol->Release();
        call->Release();
    });
}

TEST_F(Identity, DispatchAnswersThroughTheLibraryOfEachInterface)
{
    onHost([&] {
        ICMMProtocol* protocol = make<ICMMProtocol>(CLSID_CMMProtocolScript, IID_ICMMProtocol);
        ISynchronousCNCCall* call = make<ISynchronousCNCCall>(CLSID_SynchronousCNCCall, IID_ISynchronousCNCCall);
        Owner owner;
        scriptbridge::ProbeHeadForScript head(owner);
        scriptbridge::Debug debug;
        EXPECT_EQ(0x60020003, testsupport::dispIdOf(protocol, "ForceCurrentPositionUpdate"));
        EXPECT_EQ(LIBID_CMMDriverLib, libraryOf(protocol));
        EXPECT_EQ(0x6002000A, testsupport::dispIdOf(call, "TouchPoint"));
        EXPECT_EQ(LIBID_ScriptBridgeLib, libraryOf(call));
        EXPECT_EQ(0x60020000, testsupport::dispIdOf(static_cast<IIndexableProbeHeadProtocol*>(&head), "SetAngles"));
        EXPECT_EQ(LIBID_CMMDriverLib, libraryOf(static_cast<IIndexableProbeHeadProtocol*>(&head)));
        EXPECT_EQ(1, testsupport::dispIdOf(&debug, "Print"));
        EXPECT_EQ(2, testsupport::dispIdOf(&debug, "clear"));
        EXPECT_EQ(LIBID_ScriptBridgeLib, libraryOf(&debug));
        EXPECT_EQ(DISPID_UNKNOWN, testsupport::dispIdOf(call, "Sleep"));

        // The Invoke stubs unpack the arguments into the typed members.
        VARIANT value;
        value.vt = VT_BOOL;
        value.boolVal = VARIANT_TRUE;
        DISPID putId = DISPID_PROPERTYPUT;
        DISPPARAMS put{&value, &putId, 1, 1};
        EXPECT_EQ(S_OK, call->Invoke(0x60020002, GUID_NULL, 0, DISPATCH_PROPERTYPUT, &put, nullptr, nullptr, nullptr));
        VARIANT result;
        DISPPARAMS none;
        EXPECT_EQ(S_OK, call->Invoke(0x60020002, GUID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr));
        EXPECT_EQ(VT_BOOL, result.vt);
        EXPECT_EQ(VARIANT_TRUE, result.boolVal);
        VARIANT target;
        target.vt = VT_DISPATCH;
        target.pdispVal = protocol;
        DISPPARAMS putProtocol{&target, &putId, 1, 1};
        EXPECT_EQ(S_OK, call->Invoke(0x60020000, GUID_NULL, 0, DISPATCH_PROPERTYPUT, &putProtocol, nullptr, nullptr,
                                     nullptr));
        EXPECT_EQ(S_OK, call->Invoke(0x60020000, GUID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr));
        ASSERT_EQ(VT_DISPATCH, result.vt);
        EXPECT_EQ(identity(protocol), identity(result.pdispVal));
        VariantClear(&result);
        // RapidMoveTo(X, Y, Z): arguments last first.
        VARIANT xyz[3];
        for (int k = 0; k < 3; ++k) {
            xyz[k].vt = VT_R8;
            xyz[k].dblVal = k;
        }
        DISPPARAMS move{xyz, nullptr, 3, 0};
        VariantInit(&result);
        EXPECT_EQ(S_OK, call->Invoke(0x60020006, GUID_NULL, 0, DISPATCH_METHOD, &move, &result, nullptr, nullptr));
        EXPECT_EQ(VT_I4, result.vt);
        EXPECT_EQ(ActionDenied, result.lVal) << "a protocol without a script denies";
        BSTR word = com::toBstr("far");
        xyz[2].vt = VT_BSTR;
        xyz[2].bstrVal = word;
        UINT argErr = 99;
        EXPECT_EQ(DISP_E_TYPEMISMATCH,
                  call->Invoke(0x60020006, GUID_NULL, 0, DISPATCH_METHOD, &move, &result, nullptr, &argErr));
        EXPECT_EQ(2u, argErr);  // X, the first argument, is the last of rgvarg
        SysFreeString(word);
        DISPPARAMS two{xyz, nullptr, 2, 0};
        EXPECT_EQ(DISP_E_BADPARAMCOUNT,
                  call->Invoke(0x60020006, GUID_NULL, 0, DISPATCH_METHOD, &two, &result, nullptr, nullptr));
        EXPECT_EQ(DISP_E_MEMBERNOTFOUND,
                  call->Invoke(0x60020041, GUID_NULL, 0, DISPATCH_METHOD, &none, &result, nullptr, nullptr));
        BSTR message = com::toBstr("hello");
        VARIANT printArg;
        printArg.vt = VT_BSTR;
        printArg.bstrVal = message;
        DISPPARAMS print{&printArg, nullptr, 1, 0};
        EXPECT_EQ(S_OK, debug.Invoke(1, GUID_NULL, 0, DISPATCH_METHOD, &print, nullptr, nullptr, nullptr));
        SysFreeString(message);

        EXPECT_EQ(0u, call->Release());  // it let go of the protocol
        EXPECT_EQ(0u, protocol->Release());
        EXPECT_EQ(1u, owner.refs);
    });
}

TEST_F(Identity, ProtocolConnectionPointAndManagement)
{
    onHost([&] {
        IUnknown* protocol = make<IUnknown>(CLSID_CMMProtocolScript, IID_IUnknown);
        IConnectionPointContainer* container = query<IConnectionPointContainer>(protocol, IID_IConnectionPointContainer);
        IConnectionPoint* point = nullptr;
        EXPECT_EQ(CONNECT_E_NOCONNECTION, container->FindConnectionPoint(IID_IDispatch, &point));
        EXPECT_EQ(nullptr, point);
        ASSERT_EQ(S_OK, container->FindConnectionPoint(DIID__ICMMProtocolEvents, &point));
        IConnectionPointContainer* back = nullptr;
        EXPECT_EQ(S_OK, point->GetConnectionPointContainer(&back));
        EXPECT_EQ(protocol, identity(back));
        back->Release();
        EventSink first(DIID__ICMMProtocolEvents), second(DIID__ICMMProtocolEvents), stranger(IID_ICMMProtocol);
        DWORD c1 = 0, c2 = 0, c3 = 0;
        EXPECT_EQ(S_OK, point->Advise(&first, &c1));
        EXPECT_EQ(S_OK, point->Advise(&second, &c2));
        EXPECT_EQ(CONNECT_E_CANNOTCONNECT, point->Advise(&stranger, &c3));
        IEnumConnections* e = nullptr;
        ASSERT_EQ(S_OK, point->EnumConnections(&e));
        EXPECT_EQ(S_OK, point->Unadvise(c1));
        EXPECT_EQ(CONNECT_E_NOCONNECTION, point->Unadvise(c1));
        CONNECTDATA data[2];
        ULONG got = 0;
        EXPECT_EQ(S_OK, e->Next(2, data, &got));
        ASSERT_EQ(2u, got);
        EXPECT_EQ(c1, data[0].dwCookie);
        EXPECT_EQ(c2, data[1].dwCookie);
        data[0].pUnk->Release();
        data[1].pUnk->Release();
        e->Release();
        EXPECT_EQ(1u, first.refs);
        IEnumConnectionPoints* points = nullptr;
        ASSERT_EQ(S_OK, container->EnumConnectionPoints(&points));
        IConnectionPoint* listed[2] = {};
        EXPECT_EQ(S_FALSE, points->Next(2, listed, &got));
        EXPECT_EQ(1u, got);
        EXPECT_EQ(point, listed[0]);
        listed[0]->Release();
        points->Release();
        point->Release();
        container->Release();

        // The management object answers the protocol and its status.
        auto* object = static_cast<scriptbridge::CMMProtocolScript*>(static_cast<ISupportErrorInfo*>(protocol));
        ICMMProtocolScriptManagement* management = object->management();
        IUnknown* answered = nullptr;
        ASSERT_EQ(S_OK, management->GetProtocol(&answered));
        EXPECT_EQ(protocol, answered);
        answered->Release();
        CMMDriverLib::CThreadSafeCMMProtocolStatus* status = nullptr;
        ASSERT_EQ(S_OK, management->GetProtocolStatus(&status));
        EXPECT_EQ(&object->ProtocolStatus(), status);
        // Objects by ProgID: an unknown one is a bad class string.
        BSTR unknown = com::toBstr("ScriptBridge.NoSuchClass");
        IUnknown* made = reinterpret_cast<IUnknown*>(&answered);
        EXPECT_EQ(CO_E_CLASSSTRING, management->CreateObject(unknown, IID_IUnknown, reinterpret_cast<void**>(&made)));
        EXPECT_EQ(nullptr, made);
        SysFreeString(unknown);
        EXPECT_EQ(S_OK, management->ProbeHeadArrangementChanged());

        _IScriptEngineCallback* callback = query<_IScriptEngineCallback>(protocol, IID__IScriptEngineCallback);
        EXPECT_EQ(S_FALSE, callback->ProbeDatabaseHasChanged());
        callback->Release();
        ICMMProtocol* cmm = query<ICMMProtocol>(protocol, IID_ICMMProtocol);
        EXPECT_EQ(S_OK, cmm->StartTransaction());
        EXPECT_TRUE(object->InTransaction());
        EXPECT_EQ(S_OK, cmm->StopTransaction());
        EXPECT_EQ(S_OK, cmm->ForceCurrentPositionUpdate());
        // The configurator counts on the protocol and answers it.
        ICMMProtocolConfigurator* configurator = nullptr;
        EXPECT_EQ(E_POINTER, cmm->get_Configurator(nullptr));
        ASSERT_EQ(S_OK, cmm->get_Configurator(&configurator));
        ICMMProtocol* configured = nullptr;
        ASSERT_EQ(S_OK, configurator->get_CMMProtocol(&configured));
        EXPECT_EQ(protocol, identity(configured));
        configured->Release();
        configurator->Release();
        cmm->Release();
        EXPECT_EQ(0u, protocol->Release());
        EXPECT_EQ(1u, second.refs);  // the sink still advised went with the point
    });
}

TEST_F(Identity, ProbeHeadCountsOnItsOwnerAndDebugOnTheModuleLock)
{
    onHost([&] {
        Owner owner;
        {
            scriptbridge::ProbeHeadForScript head(owner);
            const IID answered[] = {IID_IUnknown,       IID_ISupportErrorInfo,  IID_IConnectionPointContainer,
                                    IID_IIndexableProbeHeadProtocol, IID_IDispatch, IID_IProvideClassInfo,
                                    IID_IProvideClassInfo2, IID_IObjectSafety};
            for (const IID& iid : answered) {
                IUnknown* p = query<IUnknown>(static_cast<ISupportErrorInfo*>(&head), iid);
                ASSERT_NE(nullptr, p) << com::guidText(iid);
                EXPECT_EQ(2u, owner.refs);
                EXPECT_EQ(static_cast<IUnknown*>(static_cast<ISupportErrorInfo*>(&head)), identity(p));
                p->Release();
            }
            EXPECT_EQ(1u, owner.refs);
            void* none = &none;
            EXPECT_EQ(E_NOINTERFACE, head.QueryInterface(IID_ICMMProtocol, &none));
            IConnectionPoint* point = nullptr;
            EXPECT_EQ(CONNECT_E_NOCONNECTION, head.FindConnectionPoint(DIID__ICMMProtocolEvents, &point));
            ASSERT_EQ(S_OK, head.FindConnectionPoint(DIID__IIndexableProbeHeadProtocolEvents, &point));
            EventSink sink(DIID__IIndexableProbeHeadProtocolEvents);
            DWORD cookie = 0;
            EXPECT_EQ(S_OK, point->Advise(&sink, &cookie));
            EXPECT_EQ(S_OK, point->Unadvise(cookie));
            point->Release();
            EXPECT_EQ(nullptr, head.InitOwnerLink());
            double a = 0, b = 0;
            EXPECT_EQ(S_OK, head.GetAngles(&a, &b));
            EXPECT_EQ(1u, owner.refs);
        }

        scriptbridge::Debug debug;
        const LONG before = module().lockCount().count();
        EXPECT_EQ(static_cast<ULONG>(before + 1), debug.AddRef());
        IDebugStreamPwi* stream = query<IDebugStreamPwi>(&debug, IID_IDebugStreamPwi);
        EXPECT_EQ(before + 2, module().lockCount().count());
        BSTR text = com::toBstr("line");
        EXPECT_EQ(S_OK, stream->Print(text));
        SysFreeString(text);
        EXPECT_EQ(S_OK, stream->Clear());
        EXPECT_EQ(static_cast<ULONG>(before + 1), stream->Release());
        EXPECT_EQ(static_cast<ULONG>(before), debug.Release());
        EXPECT_EQ(S_OK, module().DllCanUnloadNow());
    });
}
