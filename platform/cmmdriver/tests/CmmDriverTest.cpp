#include <gtest/gtest.h>

#include <string>

#include "platform/cmmdriver/CMMDriverLib.h"
#include "platform/cmmdriver/ProtocolImpl.h"
#include "platform/com/Registrar.h"
#include "testing/ComTestSupport.h"
#include "testing/RegistryTestSupport.h"

using namespace CMMDriverLib;

namespace {

std::string text(BSTR b)
{
    std::string s = com::fromBstr(b);
    SysFreeString(b);
    return s;
}

}  // namespace

TEST(HostPackage, RegistersTheFrameworkAndGeometryLibrariesFromItsFile)
{
    testsupport::TempRegistryStore store;
    ASSERT_EQ(S_OK, RegisterHostPackage());
    std::string framework, geometry, helpDir;
    ASSERT_TRUE(com::detail::readClassValue("TypeLib\\{573363B6-ABE2-11D4-97C4-0010B50AA7D5}\\1.0\\0\\win32", "",
                                            framework));
    ASSERT_TRUE(com::detail::readClassValue("TypeLib\\{9A53DEFC-E549-11D3-A051-0060B057490A}\\1.0\\0\\win32", "",
                                            geometry));
    ASSERT_TRUE(com::detail::readClassValue("TypeLib\\{573363B6-ABE2-11D4-97C4-0010B50AA7D5}\\1.0\\HELPDIR", "",
                                            helpDir));
    EXPECT_NE(std::string::npos, framework.find("libCmmDriver.so"));
    EXPECT_EQ(framework + "\\2", geometry);
    EXPECT_EQ(framework.substr(0, framework.rfind('/')), helpDir);

    ITypeLib* lib = nullptr;
    ASSERT_EQ(S_OK, LoadRegTypeLib(LIBID_CMMDriverLib, 1, 0, 0, &lib));
    ITypeInfo* events = nullptr;
    ASSERT_EQ(S_OK, lib->GetTypeInfoOfGuid(DIID__ICMMProtocolEvents, &events));
    TYPEATTR* attr = nullptr;
    ASSERT_EQ(S_OK, events->GetTypeAttr(&attr));
    EXPECT_EQ(TKIND_DISPATCH, attr->typekind);
    ASSERT_EQ(19, attr->cFuncs);
    events->ReleaseTypeAttr(attr);
    const char* names[] = {"OnConnectionChanged", "ContactPoint", "IntermediatePoint", "OnCNCStatusChanged",
                           "OnCompletion", "OnCMMParameterChanged", "OnCMMHomed", "OnCalibrationModeChanged",
                           "ContactPointCalibration", "VirtualCommand", "EnableModeless", "TransactionChanged",
                           "RemoteMouseChanged", "RequestDisconnect", "CNCControllingLockChanged", "ProbeTipChanged",
                           "ProbeDatabaseChanged", "VirtualCommandCalibration", "PreTouchIJKModeChanged"};
    for (UINT k = 0; k < 19; ++k) {
        FUNCDESC* fd = nullptr;
        ASSERT_EQ(S_OK, events->GetFuncDesc(k, &fd));
        EXPECT_EQ(static_cast<MEMBERID>(k + 1), fd->memid);
        BSTR name = nullptr;
        events->GetDocumentation(fd->memid, &name, nullptr, nullptr, nullptr);
        EXPECT_EQ(names[k], text(name));
        events->ReleaseFuncDesc(fd);
    }
    events->Release();
    lib->Release();

    ASSERT_EQ(S_OK, LoadRegTypeLib(LIBID_GeometryLib, 1, 0, 0, &lib));
    ITypeInfo* point = nullptr;
    EXPECT_EQ(S_OK, lib->GetTypeInfoOfGuid(IID_IPoint3D, &point));
    point->Release();
    lib->Release();

    EXPECT_EQ(S_OK, UnregisterHostPackage());
    EXPECT_EQ(TYPE_E_LIBNOTREGISTERED, LoadRegTypeLib(LIBID_CMMDriverLib, 1, 0, 0, &lib));
    EXPECT_EQ(TYPE_E_LIBNOTREGISTERED, LoadRegTypeLib(LIBID_GeometryLib, 1, 0, 0, &lib));
}

TEST(HostPackage, CanUnloadOnlyWithoutFrameworkObjects)
{
    EXPECT_EQ(S_OK, CMMDriverLibCanUnloadNow());
    {
        FrameworkObjectHold hold;
        EXPECT_EQ(S_FALSE, CMMDriverLibCanUnloadNow());
    }
    EXPECT_EQ(S_OK, CMMDriverLibCanUnloadNow());
    const int before = initCountForTesting();
    InitCMMDriverLib();
    EXPECT_EQ(before + 1, initCountForTesting());
}

TEST(ProtocolStatus, RecordsEachCallAndAnswersTheButtonSet)
{
    CThreadSafeCMMProtocolStatus status;
    EXPECT_EQ(nullptr, status.GetParentWnd());
    status.EnableModeless(0);
    EXPECT_EQ(1, status.MessageBoxA("Change the probe", "Script", 0x24));
    status.setMessageBoxAnswer(7);
    EXPECT_EQ(7, status.MessageBoxA("Again", nullptr, 4));
    const std::vector<std::string> expected = {"GetParentWnd", "EnableModeless 0", "MessageBoxA 36|Script|Change the probe",
                                               "MessageBoxA 4||Again"};
    EXPECT_EQ(expected, status.calls());
}

namespace {

// A connector whose GetConnector answers `next` (or fails).
class Connector final : public IParentConnector, public _IConnectorParent {
public:
    HRESULT QueryInterface(REFIID iid, void** ppv) override
    {
        *ppv = nullptr;
        if (iid == IID_IUnknown || iid == IID_IParentConnector) *ppv = static_cast<IParentConnector*>(this);
        else if (iid == IID__IConnectorParent && asParent) *ppv = static_cast<_IConnectorParent*>(this);
        else return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    HRESULT GetConnector(IParentConnector** pp) override
    {
        if (failWith != S_OK) return failWith;
        *pp = next;
        if (next) next->AddRef();
        return S_OK;
    }
    HRESULT putref_ParentConnector(IParentConnector*) override { return E_NOTIMPL; }
    HRESULT get_ParentConnector(_IConnectorParent**) override { return E_NOTIMPL; }
    IParentConnector* next = nullptr;
    HRESULT failWith = S_OK;
    bool asParent = true;
    ULONG refs = 1;
};

}  // namespace

TEST(ProtocolBase, AnswersThroughTheFrameworksLibraryAndKeepsTheConnectorReference)
{
    testsupport::TempRegistryStore store;
    ASSERT_EQ(S_OK, RegisterHostPackage());
    testsupport::StaThread host;
    host.run([] {
        com::ModuleLock lock;
        ICMMProtocol* protocol = nullptr;
        ASSERT_EQ(S_OK, com::createInstance<CCNCProtocolImpl>(lock, nullptr, IID_ICMMProtocol,
                                                              reinterpret_cast<void**>(&protocol)));
        EXPECT_EQ(S_FALSE, CMMDriverLibCanUnloadNow());
        // IDispatch through the registered library, into the typed members.
        EXPECT_EQ(0x60020001, testsupport::dispIdOf(protocol, "starttransaction"));
        EXPECT_EQ(DISPID_UNKNOWN, testsupport::dispIdOf(protocol, "Nothing"));
        DISPPARAMS none;
        EXPECT_EQ(S_OK, protocol->Invoke(0x60020001, GUID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr,
                                         nullptr));
        auto* impl = static_cast<CProtocolImpl*>(protocol);
        EXPECT_TRUE(impl->InTransaction());
        VARIANT result;
        EXPECT_EQ(E_NOTIMPL, protocol->Invoke(0x60020000, GUID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result,
                                              nullptr, nullptr));
        VARIANT arg;
        arg.vt = VT_I4;
        arg.lVal = 1;
        DISPPARAMS one{&arg, nullptr, 1, 0};
        EXPECT_EQ(DISP_E_BADPARAMCOUNT, protocol->Invoke(0x60020002, GUID_NULL, 0, DISPATCH_METHOD, &one,
                                                         nullptr, nullptr, nullptr));
        EXPECT_EQ(DISP_E_MEMBERNOTFOUND, protocol->Invoke(0x999, GUID_NULL, 0, DISPATCH_METHOD, &none, nullptr,
                                                          nullptr, nullptr));
        UINT count = 0;
        EXPECT_EQ(S_OK, protocol->GetTypeInfoCount(&count));
        EXPECT_EQ(1u, count);

        // The connector reference: set keeps what GetConnector answers,
        // reading asks that one and converts it.
        _IConnectorParent* parent = nullptr;
        ASSERT_EQ(S_OK, protocol->QueryInterface(IID__IConnectorParent, reinterpret_cast<void**>(&parent)));
        _IConnectorParent* got = reinterpret_cast<_IConnectorParent*>(&lock);
        EXPECT_EQ(S_OK, parent->get_ParentConnector(&got));
        EXPECT_EQ(nullptr, got);
        Connector given, kept, answer;
        given.next = &kept;
        kept.next = &answer;
        ASSERT_EQ(S_OK, parent->putref_ParentConnector(&given));
        EXPECT_EQ(2u, kept.refs);
        EXPECT_EQ(S_OK, parent->get_ParentConnector(&got));
        EXPECT_EQ(static_cast<_IConnectorParent*>(&answer), got);
        got->Release();
        EXPECT_EQ(1u, answer.refs);
        kept.failWith = E_ACCESSDENIED;
        EXPECT_EQ(E_ACCESSDENIED, parent->get_ParentConnector(&got));
        kept.failWith = S_OK;
        answer.asParent = false;
        EXPECT_EQ(E_NOINTERFACE, parent->get_ParentConnector(&got));
        EXPECT_EQ(nullptr, got);
        EXPECT_EQ(S_OK, parent->putref_ParentConnector(nullptr));
        EXPECT_EQ(1u, kept.refs);
        EXPECT_EQ(S_OK, parent->get_ParentConnector(&got));
        EXPECT_EQ(nullptr, got);
        given.failWith = E_FAIL;
        EXPECT_EQ(E_FAIL, parent->putref_ParentConnector(&given));
        parent->Release();

        // One connection point, for _ICMMProtocolEvents.
        IConnectionPointContainer* container = nullptr;
        ASSERT_EQ(S_OK, protocol->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)));
        IConnectionPoint* point = nullptr;
        EXPECT_EQ(CONNECT_E_NOCONNECTION, container->FindConnectionPoint(IID_ICMMProtocol, &point));
        EXPECT_EQ(nullptr, point);
        ASSERT_EQ(S_OK, container->FindConnectionPoint(DIID__ICMMProtocolEvents, &point));
        IID iid;
        point->GetConnectionInterface(&iid);
        EXPECT_EQ(DIID__ICMMProtocolEvents, iid);
        point->Release();
        container->Release();
        EXPECT_EQ(0u, protocol->Release());
        EXPECT_EQ(S_OK, CMMDriverLibCanUnloadNow());
        EXPECT_EQ(0, lock.count());
    });
    UnregisterHostPackage();
}
