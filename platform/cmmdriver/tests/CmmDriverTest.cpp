/*
 * Exercises the framework library directly: its registration, its unload answer, the recording
 * status object, the child end of a connector link and the protocol base. Tests that register the
 * package first open a temporary registry store, which is declared first and so outlives the rest
 * of the test. The connector tests use fakes that count references, so a missing or surplus
 * Release shows up as a wrong number. The protocol base is made, used and released inside one call
 * on an apartment thread, after the type libraries are registered, because its IDispatch answers
 * come from them.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/cmmdriver/CMMDriverLib.h"
#include "platform/cmmdriver/ConnectorChild.h"
#include "platform/cmmdriver/ProtocolImpl.h"
#include "platform/cmmdriver/testing/FakeHost.h"
#include "platform/win/Threads.h"
#include "platform/com/Registrar.h"
#include "testing/ComTestSupport.h"
#include "testing/RegistryTestSupport.h"

using namespace CMMDriverLib;

namespace {

// Takes ownership of `b` and frees it, so a call that returns a new BSTR can be passed in
// directly.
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
    // Both libraries live in one file. If the framework path is /opt/lib/libCmmDriver.so, geometry
    // is registered as that path followed by \2, the form that selects a numbered type library
    // resource, and the help directory is /opt/lib.
    EXPECT_NE(std::string::npos, framework.find("libCmmDriver.so"));
    EXPECT_EQ(framework + "\\2", geometry);
    EXPECT_EQ(framework.substr(0, framework.rfind('/')), helpDir);

    ITypeLib* lib = nullptr;
    // Loading goes through the registry entry, so this also proves that the registered path leads
    // to a loadable library.
    ASSERT_EQ(S_OK, LoadRegTypeLib(LIBID_CMMDriverLib, 1, 0, 0, &lib));
    ITypeInfo* events = nullptr;
    ASSERT_EQ(S_OK, lib->GetTypeInfoOfGuid(DIID__ICMMProtocolEvents, &events));
    TYPEATTR* attr = nullptr;
    ASSERT_EQ(S_OK, events->GetTypeAttr(&attr));
    EXPECT_EQ(TKIND_DISPATCH, attr->typekind);
    // Fatal on a mismatch, because the loop below asks for exactly this many function descriptions
    // and would otherwise read through a null one.
    ASSERT_EQ(19, attr->cFuncs);
    // A TYPEATTR or FUNCDESC belongs to the type info that gave it and goes back through that same
    // object, so this comes before `events` is released.
    events->ReleaseTypeAttr(attr);
    const char* names[] = {"OnConnectionChanged", "ContactPoint", "IntermediatePoint", "OnCNCStatusChanged",
                           "OnCompletion", "OnCMMParameterChanged", "OnCMMHomed", "OnCalibrationModeChanged",
                           "ContactPointCalibration", "VirtualCommand", "EnableModeless", "TransactionChanged",
                           "RemoteMouseChanged", "RequestDisconnect", "CNCControllingLockChanged", "ProbeTipChanged",
                           "ProbeDatabaseChanged", "VirtualCommandCalibration", "PreTouchIJKModeChanged"};
    // Member ids start at 1 and follow the order of the names: k = 0 is OnConnectionChanged with
    // id 1, and k = 18 is PreTouchIJKModeChanged with id 19. An event sink dispatches on these
    // ids, so inserting a name in the middle would shift the ones after it.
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

    // One call must withdraw both libraries; loading either by its id afterwards reports it as not
    // registered.
    EXPECT_EQ(S_OK, UnregisterHostPackage());
    EXPECT_EQ(TYPE_E_LIBNOTREGISTERED, LoadRegTypeLib(LIBID_CMMDriverLib, 1, 0, 0, &lib));
    EXPECT_EQ(TYPE_E_LIBNOTREGISTERED, LoadRegTypeLib(LIBID_GeometryLib, 1, 0, 0, &lib));
}

// Host packages know the framework's interfaces by these ids.
TEST(HostPackage, FrameworkInterfacesCarryTheHostsIds)
{
    const struct {
        const IID& iid;
        const char* text;
    } cases[] = {
        {IID_ISimpleProbeDatabase, "{573363C2-ABE2-11D4-97C4-0010B50AA7D5}"},
        {DIID__ISimpleProbeDatabaseEvents, "{573363C8-ABE2-11D4-97C4-0010B50AA7D5}"},
        {IID_IRegPropertyBag, "{7B9AE233-6EA1-11D4-823B-0010B50A8A38}"},
        {IID_IConnectorChild, "{E748DEF1-D19E-11D4-97D0-0010B50AA7D5}"},
    };
    // `guidText` gives a std::string, so the comparison is by content, including the braces and
    // the upper-case digits.
    for (const auto& c : cases)
        EXPECT_EQ(c.text, com::guidText(c.iid));
}

// The first check relies on no framework object being left in the process, so an object leaked by
// an earlier test in the same run would show here.
TEST(HostPackage, CanUnloadOnlyWithoutFrameworkObjects)
{
    EXPECT_EQ(S_OK, CMMDriverLibCanUnloadNow());
    {
        // Counts as a framework object for the length of this block; its end must bring the answer
        // back to S_OK.
        FrameworkObjectHold hold;
        EXPECT_EQ(S_FALSE, CMMDriverLibCanUnloadNow());
    }
    EXPECT_EQ(S_OK, CMMDriverLibCanUnloadNow());
    // Compared with the value just before, since the process may have initialised the library
    // already.
    const int before = initCountForTesting();
    InitCMMDriverLib();
    EXPECT_EQ(before + 1, initCountForTesting());
}

// Each call is recorded as its name and arguments. A message box is written as type, caption and
// text with bars between: 0x24 appears as decimal 36, and a null caption leaves an empty field, as
// in "MessageBoxA 4||Again".
TEST(ProtocolStatus, RecordsEachCallAndAnswersTheButtonSet)
{
    CThreadSafeCMMProtocolStatus status;
    EXPECT_EQ(nullptr, status.GetParentWnd());
    status.EnableModeless(0);
    EXPECT_EQ(1, status.MessageBoxA("Change the probe", "Script", 0x24));
    // Changes what later message boxes return, and adds no entry of its own to the recorded calls.
    status.setMessageBoxAnswer(7);
    EXPECT_EQ(7, status.MessageBoxA("Again", nullptr, 4));
    const std::vector<std::string> expected = {"GetParentWnd", "EnableModeless 0", "MessageBoxA 36|Script|Change the probe",
                                               "MessageBoxA 4||Again"};
    EXPECT_EQ(expected, status.calls());
}

TEST(ConnectorChild, KeepsTheParentConnectorAndAnswersItsControlledObjectAsAConnectorParent)
{
    // The object that carries the link.
    struct Owner final : IUnknown {
        // Clears the out pointer first and counts a reference only on success, as COM callers
        // expect.
        HRESULT QueryInterface(REFIID iid, void** ppv) override
        {
            *ppv = nullptr;
            if (iid != IID_IUnknown && iid != IID_IConnectorChild) return E_NOINTERFACE;
            *ppv = this;
            AddRef();
            return S_OK;
        }
        ULONG AddRef() override { return ++refs; }
        // Only counts and never deletes, since the owner lives on the stack; the initial 1 stands
        // for the test's own reference.
        ULONG Release() override { return --refs; }
        ULONG refs = 1;
    } owner;
    cmmhost::FakeParentConnector connector, controlled, other;
    {
        // The block ends the child's life before the owner and the connectors go, so their final
        // counts can be checked afterwards.
        CConnectorChild child(owner);
        EXPECT_EQ(win::GetCurrentThreadId(), child.ownerThread());
        // The child has no count of its own: AddRef and Release act on the owner, so 1 becomes 2
        // and then 1 again.
        EXPECT_EQ(2u, child.AddRef()) << "the owner's count";
        EXPECT_EQ(1u, child.Release());
        IUnknown* identity = nullptr;
        ASSERT_EQ(S_OK, child.QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)));
        // Asking the child for IUnknown must give the owner's pointer, since COM compares identity
        // by that pointer.
        EXPECT_EQ(static_cast<IUnknown*>(&owner), identity);
        identity->Release();

        // Starts as a non-null value that is not a real parent, so finding null afterwards proves
        // that the call wrote it.
        _IConnectorParent* got = reinterpret_cast<_IConnectorParent*>(&owner);
        EXPECT_EQ(S_OK, child.get_ParentObject(&got)) << "no parent connector yet";
        EXPECT_EQ(nullptr, got);
        EXPECT_EQ(E_POINTER, child.get_ParentObject(nullptr));

        ASSERT_EQ(S_OK, child.putref_ParentConnector(&connector));
        // One reference is the test's and one is the child's, taken by the put.
        EXPECT_EQ(2u, connector.refs);
        EXPECT_EQ(static_cast<IParentConnector*>(&connector), child.parentConnector());
        struct Case {
            const char* name;
            HRESULT failure;
            bool controlsOne;
            bool asParent;
            HRESULT answer;
        };
        // Each row sets how the connector behaves and what the child must answer. A failure code
        // from the connector comes back unchanged, while both a missing object and one without the
        // wanted interface give E_NOINTERFACE.
        const Case cases[] = {
            {"a connector parent", S_OK, true, true, S_OK},
            {"no connector parent", S_OK, true, false, E_NOINTERFACE},
            {"controlling none", S_OK, false, true, E_NOINTERFACE},
            {"failing", E_ACCESSDENIED, true, true, E_ACCESSDENIED},
        };
        for (const Case& c : cases) {
            connector.failWith = c.failure;
            // The cast picks one of the fake's two IUnknown bases; a direct conversion would be
            // ambiguous.
            connector.controlled = c.controlsOne ? static_cast<IParentConnector*>(&controlled) : nullptr;
            controlled.asParent = c.asParent;
            got = reinterpret_cast<_IConnectorParent*>(&owner);
            EXPECT_EQ(c.answer, child.get_ParentObject(&got)) << c.name;
            EXPECT_EQ(c.answer == S_OK ? static_cast<_IConnectorParent*>(&controlled) : nullptr, got) << c.name;
            if (got) got->Release();
            // Back to 1 after `got` is released, so the child has also dropped the plain IUnknown
            // it received on the way.
            EXPECT_EQ(1u, controlled.refs) << c.name;
        }
        connector.failWith = S_OK;

        // A new connector replaces the old one; none clears it.
        ASSERT_EQ(S_OK, child.putref_ParentConnector(&other));
        EXPECT_EQ(1u, connector.refs);
        EXPECT_EQ(2u, other.refs);
        ASSERT_EQ(S_OK, child.putref_ParentConnector(nullptr));
        EXPECT_EQ(1u, other.refs);
        EXPECT_EQ(S_OK, child.get_ParentObject(&got));
        EXPECT_EQ(nullptr, got);
        // Attached again so that the child still holds a connector when the block ends; the check
        // after it then measures the destructor alone.
        ASSERT_EQ(S_OK, child.putref_ParentConnector(&connector));
    }
    EXPECT_EQ(1u, connector.refs) << "the link's end releases its connector";
    EXPECT_EQ(1u, owner.refs);
}

TEST(ProtocolBase, AnswersThroughTheFrameworksLibraryAndKeepsTheConnectorReference)
{
    testsupport::TempRegistryStore store;
    ASSERT_EQ(S_OK, RegisterHostPackage());
    testsupport::StaThread host;
    // A failed ASSERT leaves only this lambda, so the unregistration after it still runs.
    host.run([] {
        // Declared before the protocol is made and gone after it, because the object counts itself
        // on this lock.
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
        // Proves that Invoke with 0x60020001 reached the object: the transaction it started is
        // visible through the C++ interface.
        EXPECT_TRUE(impl->InTransaction());
        VARIANT result;
        EXPECT_EQ(E_NOTIMPL, protocol->Invoke(0x60020000, GUID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result,
                                              nullptr, nullptr));
        VARIANT arg;
        arg.vt = VT_I4;
        arg.lVal = 1;
        DISPPARAMS one{&arg, nullptr, 1, 0};
        // The member is not called with an argument count it does not take; an id outside the
        // library, as below, gets its own error code.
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
        cmmhost::FakeParentConnector given, kept, answer;
        // The chain is `given`, `kept`, `answer`. The put asks `given` for its connector and holds
        // `kept`; the get asks `kept` and converts `answer`.
        given.next = &kept;
        kept.next = &answer;
        ASSERT_EQ(S_OK, parent->putref_ParentConnector(&given));
        // The reference is on `kept`, not on `given`, which is needed only during the put.
        EXPECT_EQ(2u, kept.refs);
        EXPECT_EQ(S_OK, parent->get_ParentConnector(&got));
        EXPECT_EQ(static_cast<_IConnectorParent*>(&answer), got);
        got->Release();
        // Only the test's reference remains, so the connector obtained before the conversion was
        // released as well.
        EXPECT_EQ(1u, answer.refs);
        kept.failWith = E_ACCESSDENIED;
        EXPECT_EQ(E_ACCESSDENIED, parent->get_ParentConnector(&got));
        kept.failWith = S_OK;
        // Now the last step fails: `kept` answers, but its connector refuses the conversion, and
        // the out pointer must be null.
        answer.asParent = false;
        EXPECT_EQ(E_NOINTERFACE, parent->get_ParentConnector(&got));
        EXPECT_EQ(nullptr, got);
        EXPECT_EQ(S_OK, parent->putref_ParentConnector(nullptr));
        EXPECT_EQ(1u, kept.refs);
        EXPECT_EQ(S_OK, parent->get_ParentConnector(&got));
        EXPECT_EQ(nullptr, got);
        // A failing GetConnector on the new parent is passed back by the put.
        given.failWith = E_FAIL;
        EXPECT_EQ(E_FAIL, parent->putref_ParentConnector(&given));
        parent->Release();

        // One connection point, for _ICMMProtocolEvents.
        IConnectionPointContainer* container = nullptr;
        ASSERT_EQ(S_OK, protocol->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)));
        IConnectionPoint* point = nullptr;
        // A container that lacks the asked interface must also null the out pointer, which the
        // next check reads.
        EXPECT_EQ(CONNECT_E_NOCONNECTION, container->FindConnectionPoint(IID_ICMMProtocol, &point));
        EXPECT_EQ(nullptr, point);
        ASSERT_EQ(S_OK, container->FindConnectionPoint(DIID__ICMMProtocolEvents, &point));
        IID iid;
        point->GetConnectionInterface(&iid);
        EXPECT_EQ(DIID__ICMMProtocolEvents, iid);
        point->Release();
        container->Release();
        // Zero only if `parent`, `container` and `point` were all given back. This ends the
        // object, so the unload answer and the lock count are checked after it.
        EXPECT_EQ(0u, protocol->Release());
        EXPECT_EQ(S_OK, CMMDriverLibCanUnloadNow());
        EXPECT_EQ(0, lock.count());
    });
    UnregisterHostPackage();
}
