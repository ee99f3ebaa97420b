/*
 * Checks the in-process server support with GoogleTest: registry scripts, object creation, class
 * factories, class lookup, connection points and safety options. The object tests create the small
 * classes below through createInstance and follow their lives in three globals: the result
 * FinalConstruct is to give, a count of final releases, and the module lock. These outlive a
 * single test, so a test that changes the construction result has to put it back. Tests that write
 * registry keys first set up a temporary store, and those that call the Co functions run their
 * bodies through an StaThread.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/com/ComObject.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/win/Registry.h"
#include "testing/ComTestSupport.h"
#include "testing/RegistryTestSupport.h"

using namespace com;

namespace {

using testsupport::classesRootTree;

constexpr IID IID_ITestThing{0x33333333, 0x1, 0x2, {1, 2, 3, 4, 5, 6, 7, 8}};
struct ITestThing : IUnknown {
    virtual HRESULT Ping(LONG* answer) = 0;
};

// The result that TestThing's FinalConstruct hands back. Leave it at S_OK after use, as the tests
// further down create the same class and expect success.
HRESULT g_finalConstruct = S_OK;
int g_finalReleases = 0;

// Has no AddRef, Release or QueryInterface of its own, so it stays abstract here; createInstance
// has to supply them around it, which is also what lets the same class be made plain or
// aggregated.
class TestThing : public ObjectRoot, public ITestThing {
public:
    HRESULT FinalConstruct() { return g_finalConstruct; }
    void FinalRelease() { ++g_finalReleases; }
    // Both ids get the same ITestThing pointer, so a caller may compare IUnknown pointers to tell
    // whether two references mean one object.
    HRESULT internalQueryInterface(REFIID iid, void** ppv)
    {
        if (iid == IID_IUnknown || iid == IID_ITestThing) return answer(static_cast<ITestThing*>(this), ppv);
        return E_NOINTERFACE;
    }
    HRESULT Ping(LONG* answer) override
    {
        *answer = 42;
        return S_OK;
    }
    ULONG refs() const { return _refs; }
};

ModuleLock g_lock;
// Has the shape of the creator in a ServerModule class table, so the factory tests can pass its
// address. Objects made here lock g_lock, whichever module's factory asked for them.
HRESULT createThing(IUnknown* outer, REFIID riid, void** ppv)
{
    return createInstance<TestThing>(g_lock, outer, riid, ppv);
}

// An object whose references several threads take and drop.
int g_sharedFinalReleases = 0;
// Differs from TestThing in its threading model, which makes the reference count usable from
// several threads at once. It has a final release counter of its own, so the two classes' counts
// never mix.
class SharedThing : public ObjectRootEx<MultiThreadModel>, public ITestThing {
public:
    void FinalRelease() { ++g_sharedFinalReleases; }
    HRESULT internalQueryInterface(REFIID iid, void** ppv)
    {
        if (iid == IID_IUnknown || iid == IID_ITestThing) return answer(static_cast<ITestThing*>(this), ppv);
        return E_NOINTERFACE;
    }
    HRESULT Ping(LONG* answer) override
    {
        *answer = 7;
        return S_OK;
    }
};

}  // namespace

TEST(Registrar, ScriptsRegisterTheirKeysAndRemoveAllButTheKeysNeverRemoved)
{
    testsupport::TempRegistryStore store;
    // The first flag says whether the key gets the default value that follows it. Of the last two,
    // the first keeps the key on removal and the second clears what lies below the key before
    // registering.
    const RegistryScript script = {
        {"Thing.1", true, "Thing Class", {}, false, false},
        {"Thing.1\\CLSID", true, "{X}", {}, false, false},
        {"CLSID", false, "", {}, true, false},
        {"CLSID\\{X}", true, "Thing", {}, false, true},
        {"CLSID\\{X}\\InprocServer32", true, "%MODULE%", {{"ThreadingModel", "Apartment"}}, false, false},
        {"CLSID\\{X}\\Programmable", false, "", {}, false, false},
    };
    // A stale key below the class key goes with a registration that replaces it whole.
    ASSERT_EQ(S_OK, detail::createClassKey("CLSID\\{X}\\Stale", nullptr));
    // A class the script does not name: neither registering nor removing may touch it.
    ASSERT_EQ(S_OK, detail::createClassKey("CLSID\\{Other}", nullptr));
    // The pair replaces %MODULE% in the script's values, so the InprocServer32 default becomes
    // /lib/libThing.so.
    ASSERT_EQ(S_OK, updateRegistry(script, true, {{"MODULE", "/lib/libThing.so"}}));
    const std::set<std::string> expected = {
        "Thing.1=Thing Class", "Thing.1\\CLSID={X}", "CLSID", "CLSID\\{Other}", "CLSID\\{X}=Thing",
        "CLSID\\{X}\\InprocServer32=/lib/libThing.so", "CLSID\\{X}\\InprocServer32@ThreadingModel=Apartment",
        "CLSID\\{X}\\Programmable"};
    EXPECT_EQ(expected, classesRootTree());
    // Removal twice: keys already gone are no error.
    EXPECT_EQ(S_OK, updateRegistry(script, false, {}));
    EXPECT_EQ(S_OK, updateRegistry(script, false, {}));
    // CLSID stays because its entry is marked as never removed, and {Other} because removal takes
    // only keys the script names.
    EXPECT_EQ((std::set<std::string>{"CLSID", "CLSID\\{Other}"}), classesRootTree());

    // A store that cannot be written fails the registration.
    testsupport::TempDir dir("registrar");
    const std::string blocker = (dir.path / "file").string();
    std::ofstream(blocker) << "x";
    // The new root lies below an ordinary file, so no directory can be made there and the first
    // write has to fail.
    win::setRegistryStoreRoot(blocker + "/store");
    EXPECT_EQ(E_ACCESSDENIED, updateRegistry(script, true, {}));
    // The root is a process-wide setting; put the temporary store back before leaving.
    win::setRegistryStoreRoot(store.path());
}

TEST(ClassObject, PlainAndAggregatedObjectsLockTheModuleForTheirLife)
{
    g_finalConstruct = S_OK;
    g_finalReleases = 0;
    ITestThing* thing = nullptr;
    ASSERT_EQ(S_OK, createThing(nullptr, IID_ITestThing, reinterpret_cast<void**>(&thing)));
    // The object itself holds the lock: the count is 1 from creation to the last Release, however
    // many references there are in between.
    EXPECT_EQ(1, g_lock.count());
    LONG answer = 0;
    thing->Ping(&answer);
    EXPECT_EQ(42, answer);
    IUnknown* unknown = nullptr;
    ASSERT_EQ(S_OK, thing->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)));
    EXPECT_EQ(static_cast<IUnknown*>(thing), unknown);
    // Starts out non-null, so that the null check below proves the failed query cleared it.
    IUnknown* none = unknown;
    EXPECT_EQ(E_NOINTERFACE, thing->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&none)));
    EXPECT_EQ(nullptr, none);
    EXPECT_EQ(1u, unknown->Release());
    EXPECT_EQ(0u, thing->Release());
    EXPECT_EQ(0, g_lock.count());
    EXPECT_EQ(1, g_finalReleases);

    // Aggregated: the inner unknown answers IUnknown itself, the rest
    // belongs to the outer object.
    testsupport::AggregatingOuter outer;
    // An aggregated creation may ask for IUnknown only, since the outer object needs the inner
    // unknown to control the inner object's life.
    EXPECT_EQ(CLASS_E_NOAGGREGATION, createThing(&outer, IID_ITestThing, reinterpret_cast<void**>(&unknown)));
    ASSERT_EQ(S_OK, createThing(&outer, IID_IUnknown, reinterpret_cast<void**>(&outer.inner)));
    EXPECT_EQ(1, g_lock.count());
    ASSERT_EQ(S_OK, outer.QueryInterface(IID_ITestThing, reinterpret_cast<void**>(&thing)));
    EXPECT_EQ(2u, outer.refs);  // the reference went to the outer object
    // Seen through ITestThing the aggregate is one object, so its IUnknown is the outer one and
    // not outer.inner.
    ASSERT_EQ(S_OK, thing->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)));
    EXPECT_EQ(static_cast<IUnknown*>(&outer), unknown);
    unknown->Release();
    thing->Release();
    IUnknown* inner = nullptr;
    // The inner unknown does not delegate: it answers IUnknown with itself and counts for itself.
    // The count goes 1, 2, then back to 1, and the next Release ends the object.
    ASSERT_EQ(S_OK, outer.inner->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&inner)));
    EXPECT_EQ(outer.inner, inner);
    inner->Release();
    EXPECT_EQ(0u, outer.inner->Release());
    EXPECT_EQ(0, g_lock.count());
    EXPECT_EQ(2, g_finalReleases);

    // Only exactly S_OK from FinalConstruct lets the creation go on.
    for (HRESULT hr : {S_FALSE, E_FAIL}) {
        g_finalConstruct = hr;
        // Any non-null value will do; the pointer is never used, only checked to be null after the
        // failed creation.
        thing = reinterpret_cast<ITestThing*>(&outer);
        EXPECT_EQ(hr, createThing(nullptr, IID_ITestThing, reinterpret_cast<void**>(&thing)));
        EXPECT_EQ(nullptr, thing);
        EXPECT_EQ(0, g_lock.count());
    }
    // The failed creations ran FinalRelease too: two from the objects above plus one each for
    // S_FALSE and E_FAIL makes 4.
    EXPECT_EQ(4, g_finalReleases);
    g_finalConstruct = S_OK;
}

// Four threads each do 100000 balanced pairs on one object. The test keeps its own reference
// throughout, so the count cannot reach 0 while they run.
TEST(ClassObject, AnInterlockedObjectKeepsItsCountWhileThreadsTakeAndDropReferences)
{
    g_sharedFinalReleases = 0;
    ITestThing* thing = nullptr;
    ASSERT_EQ(S_OK, createInstance<SharedThing>(g_lock, nullptr, IID_ITestThing, reinterpret_cast<void**>(&thing)));
    constexpr int kRounds = 100000;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([thing] {
            for (int k = 0; k < kRounds; ++k) {
                thing->AddRef();
                thing->Release();
            }
        });
    // Joining first means that no other thread touches the count while the values below are read.
    for (std::thread& t : threads) t.join();
    // AddRef serves to read the count: the creation's 1 plus this one gives 2 only if not one of
    // the 400000 pairs was lost.
    EXPECT_EQ(2u, thing->AddRef());
    EXPECT_EQ(1u, thing->Release());
    EXPECT_EQ(0, g_sharedFinalReleases);
    EXPECT_EQ(0u, thing->Release());
    EXPECT_EQ(1, g_sharedFinalReleases);
    EXPECT_EQ(0, g_lock.count());
}

TEST(ClassObject, ModuleHandsOutOneCachedFactoryPerCreatableClass)
{
    // The second class is in the table without a creator: the module knows it but has no factory
    // for it, and answers as it does for an unknown id.
    const CLSID made{0x44444444, 1, 1, {1}}, listed{0x44444444, 2, 2, {2}};
    ServerModule server({{made, nullptr, &createThing}, {listed, nullptr, nullptr}});
    IClassFactory* a = nullptr;
    IClassFactory* b = nullptr;
    EXPECT_EQ(E_POINTER, server.getClassObject(made, IID_IClassFactory, nullptr));
    EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE, server.getClassObject(listed, IID_IClassFactory, reinterpret_cast<void**>(&a)));
    EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE, server.getClassObject(GUID_NULL, IID_IClassFactory, reinterpret_cast<void**>(&a)));
    EXPECT_EQ(nullptr, a);
    // Makes one factory creation fail. It has to come before the first success, while no factory
    // is cached yet; the call after the failure succeeds, so the failure is not remembered.
    server.failNextFactoryForTesting();
    EXPECT_EQ(E_OUTOFMEMORY, server.getClassObject(made, IID_IClassFactory, reinterpret_cast<void**>(&a)));
    ASSERT_EQ(S_OK, server.getClassObject(made, IID_IClassFactory, reinterpret_cast<void**>(&a)));
    ASSERT_EQ(S_OK, server.getClassObject(made, IID_IClassFactory, reinterpret_cast<void**>(&b)));
    EXPECT_EQ(a, b);
    EXPECT_EQ(E_NOINTERFACE, server.getClassObject(made, IID_IDispatch, reinterpret_cast<void**>(&b)));
    ITestThing* thing = nullptr;
    ASSERT_EQ(S_OK, a->CreateInstance(nullptr, IID_ITestThing, reinterpret_cast<void**>(&thing)));
    thing->Release();
    a->LockServer(1);
    // Exactly 1 while two references to the factory are held: LockServer counts, the factory and
    // its references do not.
    EXPECT_EQ(1, server.lockCount().count());
    a->LockServer(0);
    // Two releases on one pointer, for the two successful getClassObject calls that returned it; b
    // was since passed to a query that failed.
    a->Release();
    a->Release();
}

TEST(ClassObject, UnregisteredClassesAndProgIdsAreRefused)
{
    testsupport::TempRegistryStore store;
    testsupport::StaThread host;
    host.run([] {
        IUnknown* u = nullptr;
        const CLSID unknown{0x55555555, 1, 1, {1}};
        // With no key for the class the lookup ends in the registry. The steps below add the key
        // and then change its library, and each gets an error of its own.
        EXPECT_EQ(REGDB_E_CLASSNOTREG, CoCreateInstance(unknown, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                                        reinterpret_cast<void**>(&u)));
        // Registered to a library that does not load.
        detail::createClassKey("CLSID\\" + guidText(unknown) + "\\InprocServer32", nullptr);
        detail::setClassValue("CLSID\\" + guidText(unknown) + "\\InprocServer32", "", "/nowhere/libNone.so");
        EXPECT_EQ(CO_E_DLLNOTFOUND, CoCreateInstance(unknown, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                                     reinterpret_cast<void**>(&u)));
        EXPECT_EQ(nullptr, u);
        // To a library without DllGetClassObject (the COM stand-in itself).
        Dl_info info{};
        // Finds the path of the library that holds CLSIDFromProgID, a file sure to load, without
        // writing a path into the test.
        ASSERT_TRUE(dladdr(reinterpret_cast<const void*>(&CLSIDFromProgID), &info));
        detail::setClassValue("CLSID\\" + guidText(unknown) + "\\InprocServer32", "", info.dli_fname);
        EXPECT_EQ(CO_E_ERRORINDLL, CoCreateInstance(unknown, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                                    reinterpret_cast<void**>(&u)));
        CLSID id;
        BSTR progId = toBstr("No.Such.1");
        EXPECT_EQ(CO_E_CLASSSTRING, CLSIDFromProgID(progId, &id));
        SysFreeString(progId);
        // CurVer leads to the versioned ProgID's class.
        detail::setClassValue("Thing\\CurVer", "", "Thing.2");
        // A decoy: Thing also names a class directly, but its CurVer is followed first, so the
        // answer below is the class of Thing.2.
        detail::setClassValue("Thing\\CLSID", "", guidText(CLSID{0x1, 1, 1, {1}}));
        detail::setClassValue("Thing.2\\CLSID", "", guidText(unknown));
        progId = toBstr("Thing");
        EXPECT_EQ(S_OK, CLSIDFromProgID(progId, &id));
        EXPECT_EQ(unknown, id);
        SysFreeString(progId);
        // And back: the class's ProgID key.
        LPOLESTR name = reinterpret_cast<LPOLESTR>(&id);
        // The name held a non-null value before the call, so the null check shows that a failure
        // clears it.
        EXPECT_EQ(REGDB_E_CLASSNOTREG, ProgIDFromCLSID(unknown, &name));
        EXPECT_EQ(nullptr, name);
        detail::setClassValue("CLSID\\" + guidText(unknown) + "\\ProgID", "", "Thing.2");
        ASSERT_EQ(S_OK, ProgIDFromCLSID(unknown, &name));
        EXPECT_EQ(u"Thing.2", std::u16string(name));
        // The string comes from the COM task allocator and belongs to the caller.
        CoTaskMemFree(name);
        EXPECT_EQ(E_INVALIDARG, ProgIDFromCLSID(unknown, nullptr));
    });
}

namespace {

// A container with one point, counting its references.
class Container final : public IConnectionPointContainer {
public:
    HRESULT QueryInterface(REFIID iid, void** ppv) override
    {
        if (iid != IID_IUnknown && iid != IID_IConnectionPointContainer) return E_NOINTERFACE;
        *ppv = this;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs; }
    // Only counts and never deletes, because the test keeps the container on the stack.
    ULONG Release() override { return --refs; }
    HRESULT EnumConnectionPoints(IEnumConnectionPoints** e) override
    {
        return createConnectionPointEnumerator({&point}, e);
    }
    HRESULT FindConnectionPoint(REFIID, IConnectionPoint**) override { return E_NOTIMPL; }
    ULONG refs = 1;
    // The point gets a reference to its container; refs has to be back at 1 when the test ends, so
    // it may keep no count on it.
    ConnectionPoint point{*this, IID_ITestThing};
};

// Lives on the stack as well. The count starts at 1 for the test's own hold, so a value above 1
// shows who else still holds the sink.
class Sink final : public ITestThing {
public:
    HRESULT QueryInterface(REFIID iid, void** ppv) override
    {
        if (iid != IID_IUnknown && iid != IID_ITestThing) return E_NOINTERFACE;
        *ppv = this;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    HRESULT Ping(LONG*) override { return S_OK; }
    ULONG refs = 1;
};

}  // namespace

TEST(ConnectionPoint, AdviseUnadviseAndASnapshotOfTheSinks)
{
    Container c;
    Sink a, b;
    DWORD ca = 0, cb = 0;
    ASSERT_EQ(S_OK, c.point.Advise(&a, &ca));
    ASSERT_EQ(S_OK, c.point.Advise(&b, &cb));
    EXPECT_NE(0u, ca);
    EXPECT_NE(ca, cb);
    EXPECT_EQ(2u, a.refs);
    // The container answers IUnknown but not ITestThing, the point's interface, so Advise refuses
    // it and sets the cookie from 7 to 0.
    IUnknown* notASink = &c;
    DWORD cc = 7;
    EXPECT_EQ(CONNECT_E_CANNOTCONNECT, c.point.Advise(notASink, &cc));
    EXPECT_EQ(0u, cc);

    IEnumConnections* e = nullptr;
    ASSERT_EQ(S_OK, c.point.EnumConnections(&e));
    EXPECT_EQ(S_OK, c.point.Unadvise(ca));  // the snapshot keeps its own
    // Three holds before Unadvise, by the test, the point and the snapshot; two after it.
    EXPECT_EQ(2u, a.refs);
    EXPECT_EQ(CONNECT_E_NOCONNECTION, c.point.Unadvise(ca));
    EXPECT_EQ(CONNECT_E_NOCONNECTION, c.point.Unadvise(12345));
    CONNECTDATA data[3];
    ULONG got = 0;
    // Asking for more than is left gives S_FALSE with the real count, here 2 of 3. Sink a is still
    // among them although its connection has ended.
    EXPECT_EQ(S_FALSE, e->Next(3, data, &got));
    ASSERT_EQ(2u, got);
    EXPECT_EQ(ca, data[0].dwCookie);
    EXPECT_EQ(static_cast<IUnknown*>(&a), data[0].pUnk);
    EXPECT_EQ(cb, data[1].dwCookie);
    // Each pUnk carries a reference for the caller. For a the count goes from 3 to 2 here, and to
    // 1 when the enumerator lets go of the snapshot.
    data[0].pUnk->Release();
    data[1].pUnk->Release();
    e->Release();
    EXPECT_EQ(1u, a.refs);

    IID iid;
    EXPECT_EQ(S_OK, c.point.GetConnectionInterface(&iid));
    EXPECT_EQ(IID_ITestThing, iid);
    IConnectionPointContainer* back = nullptr;
    EXPECT_EQ(S_OK, c.point.GetConnectionPointContainer(&back));
    EXPECT_EQ(&c, back);
    back->Release();
    IEnumConnectionPoints* points = nullptr;
    ASSERT_EQ(S_OK, c.EnumConnectionPoints(&points));
    IConnectionPoint* p[2] = {};
    EXPECT_EQ(S_FALSE, points->Next(2, p, &got));
    EXPECT_EQ(1u, got);
    EXPECT_EQ(&c.point, p[0]);
    p[0]->Release();
    points->Release();
    EXPECT_EQ(1u, c.refs);
}

TEST(SafetyOptions, OnlyTheUntrustedCallerOptionIsSupported)
{
    Sink object;
    SafetyOptions safety;
    // Starting from 9 shows that the refused query below writes 0 to both answers.
    DWORD supported = 9, enabled = 9;
    EXPECT_EQ(E_POINTER, safety.get(&object, IID_ITestThing, nullptr, &enabled));
    EXPECT_EQ(E_NOINTERFACE, safety.get(&object, IID_IDispatch, &supported, &enabled));
    EXPECT_EQ(0u, supported);
    EXPECT_EQ(0u, enabled);
    EXPECT_EQ(E_NOINTERFACE, safety.set(&object, IID_IDispatch, 1, 1));
    struct Step {
        DWORD mask, enabled;
        HRESULT result;
        DWORD after;
    };
    // The steps run on one object, so each starts from the state the last one left. A mask with an
    // unsupported bit is refused whole: {3, 0} leaves 1 set although bit 1 alone could be cleared.
    // Enabled bits outside the mask are ignored: {1, 3} gives 3 & 1 = 1.
    const Step steps[] = {{1, 1, S_OK, 1}, {2, 2, E_FAIL, 1}, {3, 0, E_FAIL, 1}, {1, 0, S_OK, 0}, {1, 3, S_OK, 1}};
    for (const Step& s : steps) {
        EXPECT_EQ(s.result, safety.set(&object, IID_ITestThing, s.mask, s.enabled));
        ASSERT_EQ(S_OK, safety.get(&object, IID_ITestThing, &supported, &enabled));
        EXPECT_EQ(INTERFACESAFE_FOR_UNTRUSTED_CALLER, supported);
        EXPECT_EQ(s.after, enabled);
    }
}

TEST(ClassObject, ProcessClassObjectsComeBeforeTheRegistryUntilRevoked)
{
    testsupport::TempRegistryStore store;
    testsupport::StaThread host;
    host.run([] {
        const CLSID id{0x55555556, 1, 1, {1}};
        ServerModule server({{id, nullptr, &createThing}});
        IUnknown* factory = nullptr;
        ASSERT_EQ(S_OK, server.getClassObject(id, IID_IUnknown, reinterpret_cast<void**>(&factory)));
        DWORD cookie = 0;
        // A null object is refused; the successful call below registers the module's own factory.
        EXPECT_EQ(E_INVALIDARG, CoRegisterClassObject(id, nullptr, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie));
        ASSERT_EQ(S_OK, CoRegisterClassObject(id, factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie));
        EXPECT_NE(0u, cookie);
        // The class key says a library that does not load: the process's object answers first.
        detail::createClassKey("CLSID\\" + guidText(id) + "\\InprocServer32", nullptr);
        detail::setClassValue("CLSID\\" + guidText(id) + "\\InprocServer32", "", "/nowhere/libNone.so");
        ITestThing* thing = nullptr;
        ASSERT_EQ(S_OK, CoCreateInstance(id, nullptr, CLSCTX_INPROC_SERVER, IID_ITestThing,
                                         reinterpret_cast<void**>(&thing)));
        LONG answer = 0;
        thing->Ping(&answer);
        EXPECT_EQ(42, answer);
        thing->Release();
        EXPECT_EQ(S_OK, CoRevokeClassObject(cookie));
        EXPECT_EQ(CO_E_OBJNOTREG, CoRevokeClassObject(cookie));
        IUnknown* u = nullptr;
        // With the registration gone the same request reaches the class key, and now fails on its
        // library.
        EXPECT_EQ(CO_E_DLLNOTFOUND, CoCreateInstance(id, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                                     reinterpret_cast<void**>(&u)));
        factory->Release();
    });
}
