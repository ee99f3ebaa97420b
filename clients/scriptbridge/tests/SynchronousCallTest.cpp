// The synchronous CNC call object against a CNC protocol of the fake host,
// the call living on an apartment thread of its own; the CNC status changes
// from the test's thread on the manual clock.

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "clients/scriptbridge/SynchronousCNCCall.h"
#include "clients/scriptbridge/tests/ScriptHostFixture.h"
#include "platform/cmmdriver/testing/FakeHost.h"
#include "platform/com/OcIdl.h"
#include "testing/WinTestSupport.h"

namespace {

// A CNC protocol whose moves record their arguments and answer `answer`;
// a pending move leaves the CNC busy.
class SyncMoveProtocol : public CMMDriverLib::CCNCProtocolImpl {
public:
    ::status answer = ActionOK;
    // Holds one entry for each move that arrives, in order. Moves are added on the caller's
    // thread, so a test reads the list only after caller.run or the future has returned.
    std::vector<std::string> moves;

    HRESULT LockVerified_Home(status* r) override { return made("Home", r); }
    HRESULT LockVerified_RapidMoveTo(double x, double y, double z, status* r) override
    {
        return made(text("RapidMoveTo", {x, y, z}), r);
    }
    HRESULT LockVerified_MeasureTo(double x, double y, double z, double i, double j, double k, status* r) override
    {
        return made(text("MeasureTo", {x, y, z, i, j, k}), r);
    }
    HRESULT LockVerified_SafeMoveTo(double x, double y, double z, status* r) override
    {
        return made(text("SafeMoveTo", {x, y, z}), r);
    }
    HRESULT LockVerified_TouchPoint(double x, double y, double z, status* r) override
    {
        return made(text("TouchPoint", {x, y, z}), r);
    }
    // count is a number of points with three doubles each, not a number of doubles. The six values
    // 1 to 6 arrive with count 2, so points + 6 is the end of the copy and the entry reads
    // "MultiMoveTo 1 2 3 4 5 6".
    HRESULT LockVerified_MultiMoveTo(const double* points, LONG count, status* r) override
    {
        return made(text("MultiMoveTo", std::vector<double>(points, points + 3 * count)), r);
    }

private:
    // Default stream formatting writes whole doubles without a decimal point, so (0, 0.5, -1)
    // becomes " 0 0.5 -1". The expected strings in the tests rely on this.
    static std::string text(const char* name, const std::vector<double>& values)
    {
        std::ostringstream out;
        out << name;
        for (double v : values) out << ' ' << v;
        return out.str();
    }
    // The HRESULT is S_OK for any answer; a refusal or an error travels in *r alone.
    HRESULT made(const std::string& what, status* r)
    {
        moves.push_back(what);
        *r = answer;
        // Set before the move returns, so the call object finds the CNC busy as soon as it looks.
        // Nothing in this class ends the busy state; the test has to change the status itself.
        if (answer == ActionPending) ProtocolStatus().SetCNCStatus(BUSY);
        return S_OK;
    }
};

constexpr const char* kSyncProtocolProgId = "ScriptBridgeTest.MoveProtocol";
// {5E1A0F52-7C3B-4D2E-9A10-6B8F2C4D1E00}
constexpr CLSID kSyncProtocolClass{0x5E1A0F52, 0x7C3B, 0x4D2E, {0x9A, 0x10, 0x6B, 0x8F, 0x2C, 0x4D, 0x1E, 0x00}};
com::ModuleLock g_syncProtocolLock;

HRESULT createSyncMoveProtocol(IUnknown* outer, REFIID riid, void** ppv)
{
    return com::createInstance<SyncMoveProtocol>(g_syncProtocolLock, outer, riid, ppv);
}

// Compared as a whole with the error description, so the spelling must match that of the call
// object to the letter.
const char* const kNoProtocolText = "There is no Protocol or the protocol is not a CNC protocol";
const char* const kNoLockText = "Cannot lock the CNC Controler";

// The calling thread's error information as "description|source|guid".
std::string takenErrorInfo()
{
    IErrorInfo* info = nullptr;
    // GetErrorInfo hands over the error object of the current thread and clears it. This must
    // therefore run on the thread that made the failing call, and a second call without a new
    // error gives "none".
    if (GetErrorInfo(0, &info) != S_OK || !info) return "none";
    BSTR description = nullptr, source = nullptr;
    GUID guid{};
    info->GetDescription(&description);
    info->GetSource(&source);
    info->GetGUID(&guid);
    info->Release();
    const std::string out = com::fromBstr(description) + "|" + com::fromBstr(source) + "|" + com::guidText(guid);
    SysFreeString(description);
    SysFreeString(source);
    return out;
}

// Reads the reference count by adding a reference and giving it back, which leaves the count as it
// was. The number means something only while no other thread is adding or releasing references.
ULONG refsOf(IUnknown* object)
{
    object->AddRef();
    return object->Release();
}

// Two threads take part: the caller's thread owns the call object and runs its methods, while the
// test's thread changes the status, steps the clock and tries the lock through the second
// controller.
class SynchronousCall : public scripthost::ScriptHost {
protected:
    void SetUp() override
    {
        ScriptHost::SetUp();
        // The class was registered when the member was constructed; create looks it up by ProgID,
        // so a failed registration has to stop the test first.
        ASSERT_EQ(S_OK, moveClass.result());
        ASSERT_EQ(S_OK, fake.create(kSyncProtocolProgId));
        // Starting from a status other than BUSY means that a busy CNC in a test comes from a
        // pending move.
        status().SetCNCStatus(WAITING_FOR_COMMAND);
        // Used to probe the lock: while the call object holds it, fake.lock(other) answers
        // E_ACCESSDENIED, and once it is free S_OK. A successful probe takes the lock itself and
        // must be followed by unlock.
        other = fake.addController();
        ASSERT_GE(other, 0);
    }
    void TearDown() override
    {
        // The last reference is given back in the apartment that made the object, and before the
        // base fixture is torn down.
        if (call) caller.run([&] { call->Release(); });
        call = nullptr;
        ScriptHost::TearDown();
    }

    // The cast holds because SetUp creates the protocol from kSyncProtocolProgId, whose factory
    // function makes a SyncMoveProtocol.
    SyncMoveProtocol& moves() { return *static_cast<SyncMoveProtocol*>(fake.framework()); }
    CMMDriverLib::CThreadSafeCMMProtocolStatus& status() { return *fake.status(); }

    // The call object, made by the module's factory on the caller's thread
    // and driving the fake host's protocol.
    void makeCall(bool withProtocol = true)
    {
        caller.run([&] {
            IClassFactory* factory = nullptr;
            ASSERT_EQ(S_OK, module().DllGetClassObject(CLSID_SynchronousCNCCall, IID_IClassFactory,
                                                       reinterpret_cast<void**>(&factory)));
            // EXPECT instead of ASSERT, since an early return from the lambda would skip the
            // factory's Release.
            EXPECT_EQ(S_OK, factory->CreateInstance(nullptr, IID_ISynchronousCNCCall, reinterpret_cast<void**>(&call)));
            factory->Release();
            if (call && withProtocol) {
                EXPECT_EQ(S_OK, call->put_CMMProtocol(fake.protocol()));
            }
        });
        // An ASSERT inside the lambda leaves the lambda alone, so the outcome is checked again
        // here on the test's thread.
        ASSERT_TRUE(call);
    }

    // Starts `f` on the caller's thread; its answer comes later.
    template <class F>
    std::future<HRESULT> start(F f)
    {
        // start returns before f has run, so the promise is shared with the posted function and
        // lives until the answer is set. Anything f captures by reference must likewise stay alive
        // until the future is ready.
        auto done = std::make_shared<std::promise<HRESULT>>();
        std::future<HRESULT> result = done->get_future();
        caller.post([f, done]() mutable { done->set_value(f()); });
        return result;
    }
    // Waits (real time) for the caller's next 10 ms wait on the clock.
    void awaitTheWait()
    {
        // The clock may be stepped only once the wait is registered. With the clock at 0 the wait
        // is due at 10, and advance(10) ends it. Were the step made first, the caller would count
        // its 10 ms from the new time and sleep on, since nothing else moves the clock.
        ASSERT_TRUE(timekeep::Clock::instance().awaitWaitFor(timekeep::fromMs(clock->nowMs() + 10),
                                                             std::chrono::seconds(10)))
            << "the caller waits on the clock";
    }
    // The limit is real time, not the manual clock. A limit of 0 just polls, and the default of
    // ten seconds turns a hanging call into a failed check instead of a get() that blocks for
    // good.
    static bool ready(std::future<HRESULT>& f, std::chrono::milliseconds limit = std::chrono::seconds(10))
    {
        return f.wait_for(limit) == std::future_status::ready;
    }

    // Declared before fake, so the class is registered before the fake host is constructed and is
    // destroyed after it.
    cmmhost::RegisteredClass moveClass{kSyncProtocolProgId, kSyncProtocolClass, &createSyncMoveProtocol};
    cmmhost::FakeHost fake;
    int other = -1;  // another controller of the protocol
    testsupport::StaThread caller;
    // Owns one reference, which TearDown releases on the caller's thread.
    ISynchronousCNCCall* call = nullptr;  // of the caller's thread
};

TEST_F(SynchronousCall, EveryMoveReachesTheProtocolWithItsArgumentsUnderTheLock)
{
    makeCall();
    caller.run([&] {
        VARIANT points;
        VariantInit(&points);
        points.vt = VT_ARRAY | VT_R8;
        // Six doubles with lower bound 0, which make two points of x, y and z.
        points.parray = SafeArrayCreateVector(VT_R8, 0, 6);
        for (LONG k = 0; k < 6; ++k) {
            double d = k + 1;
            SafeArrayPutElement(points.parray, &k, &d);
        }
        // The order here has to match that of the names in once below.
        const std::vector<std::function<HRESULT(::status*)>> all = {
            [&](::status* r) { return call->Home(r); },
            [&](::status* r) { return call->RapidMoveTo(1, 2, 3, r); },
            [&](::status* r) { return call->MeasureTo(1, 2, 3, 0, 0.5, -1, r); },
            [&](::status* r) { return call->MultipointMove(points, r); },
            [&](::status* r) { return call->SafeMoveTo(4, 5, 6, r); },
            [&](::status* r) { return call->TouchPoint(7, 8, 9, r); },
        };
        // ActionPending is left out on purpose: none of these answers makes the CNC busy, so the
        // moves return without a wait. A wait inside caller.run would block the test's thread,
        // which is the one that steps the clock.
        for (::status answer : {ActionOK, ActionDenied, ActionError}) {
            moves().answer = answer;
            for (const auto& move : all) {
                ::status result = ::status(0);
                EXPECT_EQ(S_OK, move(&result));
                // The protocol's answer comes through unchanged, and a denied or failed move still
                // returns S_OK.
                EXPECT_EQ(answer, result);
            }
        }
        VariantClear(&points);
        // A non-array is passed on: the controller refuses it.
        VARIANT notAnArray;
        VariantInit(&notAnArray);
        notAnArray.vt = VT_I4;
        notAnArray.lVal = 3;
        ::status result = ::status(0);
        EXPECT_EQ(S_OK, call->MultipointMove(notAnArray, &result));
        // The protocol's own answer is still ActionError from the last round, so this check alone
        // cannot tell who refused. The list of moves can: it must hold no entry for this call.
        EXPECT_EQ(ActionError, result);
    });
    const std::vector<std::string> once = {"Home", "RapidMoveTo 1 2 3", "MeasureTo 1 2 3 0 0.5 -1",
                                           "MultiMoveTo 1 2 3 4 5 6", "SafeMoveTo 4 5 6", "TouchPoint 7 8 9"};
    std::vector<std::string> expected;
    // Three answers times six moves gives 18 entries, in the order of the calls.
    for (int k = 0; k < 3; ++k) expected.insert(expected.end(), once.begin(), once.end());
    EXPECT_EQ(expected, moves().moves);
    EXPECT_EQ(WAITING_FOR_COMMAND, status().GetCNCStatus());
    EXPECT_EQ(S_OK, fake.lock(other)) << "each move gave the lock back";
    EXPECT_EQ(S_OK, fake.unlock(other));
}

TEST_F(SynchronousCall, APendingMoveReturnsOnlyAfterTheStatusLeftBusyWithoutAnyMessageAndThenUnlocks)
{
    makeCall();
    moves().answer = ActionPending;
    ::status result = ::status(0);
    // result is written on the caller's thread, so it is not read here until the future is ready.
    std::future<HRESULT> done = start([&] { return call->RapidMoveTo(1, 2, 3, &result); });
    awaitTheWait();
    // Still busy after some wakes: the wait goes on, the lock held.
    for (int k = 0; k < 3; ++k) {
        // Each step ends exactly the wait that is pending. Counted from the start, the waits are
        // due at 10, 20 and 30 ms; after the loop the clock stands at 30 and the caller waits for
        // 40.
        clock->advance(10);
        awaitTheWait();
    }
    EXPECT_FALSE(ready(done, std::chrono::milliseconds(0)));
    EXPECT_EQ(E_ACCESSDENIED, fake.lock(other)) << "held while waiting";
    // The move ends: no message reaches the caller, the next wake sees it.
    status().SetCNCStatus(WAITING_FOR_COMMAND);
    // The status has to change before this step. In the other order the woken caller could still
    // read BUSY and begin another wait that no step would end.
    clock->advance(10);
    ASSERT_TRUE(ready(done));
    EXPECT_EQ(S_OK, done.get());
    // The protocol answered ActionPending; the call replaces that with ActionOK once the wait is
    // over.
    EXPECT_EQ(ActionOK, result);
    EXPECT_EQ(std::vector<std::string>{"RapidMoveTo 1 2 3"}, moves().moves);
    EXPECT_EQ(S_OK, fake.lock(other)) << "unlocked after the wait";
    EXPECT_EQ(S_OK, fake.unlock(other));

    // A final status other than busy is still ActionOK.
    status().SetCNCStatus(WAITING_FOR_COMMAND);
    // The protocol still answers ActionPending, so Home makes the CNC busy again.
    done = start([&] { return call->Home(&result); });
    awaitTheWait();
    status().SetCNCStatus(EMERGENCY_STOP_ON);
    clock->advance(10);
    ASSERT_TRUE(ready(done));
    EXPECT_EQ(S_OK, done.get());
    EXPECT_EQ(ActionOK, result);
}

TEST_F(SynchronousCall, AnAsynchronousMoveAnswersPendingUnlockedAndALaterWaitCompletesIt)
{
    makeCall();
    moves().answer = ActionPending;
    ::status result = ::status(0);
    // Preset to the opposite of the expected default, so the check below shows that the getter
    // wrote it.
    VARIANT_BOOL asynchronous = VARIANT_TRUE;
    caller.run([&] {
        EXPECT_EQ(S_OK, call->get_Asynchronous(&asynchronous));
        EXPECT_EQ(VARIANT_FALSE, asynchronous);
        EXPECT_EQ(S_OK, call->put_Asynchronous(VARIANT_TRUE));
        EXPECT_EQ(S_OK, call->get_Asynchronous(&asynchronous));
        // Run to its end while the clock stands still: had the call waited, caller.run would not
        // return.
        EXPECT_EQ(S_OK, call->TouchPoint(1, 2, 3, &result));
    });
    EXPECT_EQ(VARIANT_TRUE, asynchronous);
    EXPECT_EQ(ActionPending, result);
    EXPECT_EQ(BUSY, status().GetCNCStatus());
    EXPECT_EQ(S_OK, fake.lock(other)) << "unlocked at once";
    EXPECT_EQ(S_OK, fake.unlock(other));

    // The move was started by an earlier call; this one finds the CNC busy and waits in the same
    // 10 ms steps.
    std::future<HRESULT> done = start([&] { return call->WaitForCompletion(&result); });
    awaitTheWait();
    EXPECT_FALSE(ready(done, std::chrono::milliseconds(0)));
    EXPECT_EQ(S_OK, fake.lock(other)) << "the wait alone takes no lock";
    EXPECT_EQ(S_OK, fake.unlock(other));
    status().SetCNCStatus(UNINITIALIZED);
    clock->advance(10);
    ASSERT_TRUE(ready(done));
    EXPECT_EQ(S_OK, done.get());
    EXPECT_EQ(ActionOK, result);
}

TEST_F(SynchronousCall, AQuitDuringTheWaitEndsItAndTheCallersLoopStillSeesIt)
{
    makeCall();
    moves().answer = ActionPending;
    ::status result = ::status(0);
    win::MSG after{};
    bool quitSeen = false;
    std::future<HRESULT> done = start([&] {
        const HRESULT hr = call->SafeMoveTo(1, 2, 3, &result);
        // Looks into the queue right after the call, before the thread's own loop can. PM_REMOVE
        // takes the quit out, so the loop does not end on it and TearDown can still run on this
        // thread.
        quitSeen = win::PeekMessage(&after, nullptr, 0, 0, win::PM_REMOVE) != 0;
        return hr;
    });
    awaitTheWait();
    // Posted once the caller is waiting, and the clock is not stepped afterwards, so the message
    // itself must end the wait.
    ASSERT_TRUE(win::PostThreadMessage(caller.id(), win::WM_QUIT, 7, 0));
    ASSERT_TRUE(ready(done));
    EXPECT_EQ(S_OK, done.get());
    EXPECT_EQ(ActionOK, result);
    EXPECT_EQ(BUSY, status().GetCNCStatus()) << "ended by the quit, not by the status";
    ASSERT_TRUE(quitSeen);
    EXPECT_EQ(win::UINT(win::WM_QUIT), after.message);
    // The exit code given to PostThreadMessage has to survive, not just the fact that there was a
    // quit.
    EXPECT_EQ(win::WPARAM(7), after.wParam);
    EXPECT_EQ(S_OK, fake.lock(other)) << "unlocked";
    EXPECT_EQ(S_OK, fake.unlock(other));
}

TEST_F(SynchronousCall, AMessageServedDuringTheWaitMayEndTheMoveAndLetGoOfTheProtocol)
{
    makeCall();
    moves().answer = ActionPending;
    constexpr win::UINT kMoveEnded = win::WM_APP + 21;
    std::unique_ptr<testsupport::RecordingWindow> window;
    caller.run([&] {
        // The window is made on the caller's thread because its messages go to the thread that
        // created it. The handler therefore runs inside the wait of the call, with MeasureTo still
        // on the stack.
        window = std::make_unique<testsupport::RecordingWindow>([&](win::UINT message, win::WPARAM, win::LPARAM) {
            if (message == kMoveEnded) {
                // Takes the protocol away from the call object in the middle of its own move. The
                // call must still finish with ActionOK and give the lock back, although it no
                // longer has a protocol to ask.
                EXPECT_EQ(S_OK, call->put_CMMProtocol(nullptr));
                status().SetCNCStatus(WAITING_FOR_COMMAND);
            }
            return win::LRESULT(0);
        });
    });
    ::status result = ::status(0);
    std::future<HRESULT> done = start([&] { return call->MeasureTo(1, 2, 3, 0, 0, 1, &result); });
    awaitTheWait();
    // Served at once, the status read after it: no clock step needed.
    ASSERT_TRUE(win::PostMessage(window->hwnd(), kMoveEnded, 0, 0));
    ASSERT_TRUE(ready(done));
    EXPECT_EQ(S_OK, done.get());
    EXPECT_EQ(ActionOK, result);
    EXPECT_EQ(1u, window->count(kMoveEnded));
    EXPECT_EQ(S_OK, fake.lock(other)) << "the controller let go of the lock";
    EXPECT_EQ(S_OK, fake.unlock(other));
    caller.run([&] {
        // A window can be destroyed only by the thread that created it.
        window.reset();
        ::status again = ActionOK;
        // The handler's null protocol remains in force after the move, so the next call fails, and
        // it overwrites the ActionOK set beforehand.
        EXPECT_EQ(DISP_E_EXCEPTION, call->Home(&again));
        EXPECT_EQ(ActionDenied, again);
        EXPECT_EQ(kNoProtocolText + std::string("|ScriptBridge.SynchronousCNCCall.1|") + com::guidText(GUID_NULL),
                  takenErrorInfo());
    });
}

TEST_F(SynchronousCall, AWaitWhenNotBusyOnlyEmptiesTheQueue)
{
    makeCall();
    caller.run([&] {
        for (int k = 0; k < 3; ++k) ASSERT_TRUE(win::PostThreadMessage(win::GetCurrentThreadId(), win::WM_APP + 9, 0, 0));
        ::status result = ::status(0);
        // The status is WAITING_FOR_COMMAND from SetUp, so this returns without any step of the
        // clock.
        EXPECT_EQ(S_OK, call->WaitForCompletion(&result));
        EXPECT_EQ(ActionOK, result);
        win::MSG msg{};
        EXPECT_FALSE(win::PeekMessage(&msg, nullptr, 0, 0, win::PM_NOREMOVE)) << "every message was taken";
    });
}

TEST_F(SynchronousCall, WithoutProtocolOrLockTheCallsFailWithTheirErrorInformation)
{
    // The common end of the expected texts: the versioned ProgID as source and a null GUID.
    const std::string source = "|ScriptBridge.SynchronousCNCCall.1|" + com::guidText(GUID_NULL);
    makeCall(false);
    caller.run([&] {
        int dummy = 0;
        // A pointer that is not null to begin with, so the check shows that the getter stores
        // nullptr.
        ICMMProtocol* protocol = reinterpret_cast<ICMMProtocol*>(&dummy);
        EXPECT_EQ(S_OK, call->get_CMMProtocol(&protocol));
        EXPECT_EQ(nullptr, protocol);
        EXPECT_EQ(E_POINTER, call->get_CMMProtocol(nullptr));

        VARIANT empty;
        VariantInit(&empty);
        const std::vector<std::function<HRESULT(::status*)>> all = {
            [&](::status* r) { return call->WaitForCompletion(r); },
            [&](::status* r) { return call->Home(r); },
            [&](::status* r) { return call->RapidMoveTo(1, 2, 3, r); },
            [&](::status* r) { return call->MeasureTo(1, 2, 3, 0, 0, 1, r); },
            [&](::status* r) { return call->MultipointMove(empty, r); },
            [&](::status* r) { return call->SafeMoveTo(1, 2, 3, r); },
            [&](::status* r) { return call->TouchPoint(1, 2, 3, r); },
        };
        // Runs all seven calls. The result starts as ActionOK, so ActionDenied must have been
        // written, and as takenErrorInfo empties the thread's error information, each call has to
        // set its own.
        const auto failsWithoutProtocol = [&](const char* when) {
            for (std::size_t k = 0; k < all.size(); ++k) {
                ::status result = ActionOK;
                EXPECT_EQ(DISP_E_EXCEPTION, all[k](&result)) << when << " " << k;
                EXPECT_EQ(ActionDenied, result) << when << " " << k;
                EXPECT_EQ(kNoProtocolText + source, takenErrorInfo()) << when << " " << k;
            }
        };
        failsWithoutProtocol("before any protocol");

        // A protocol gives its controller; setting none releases both.
        const ULONG before = refsOf(fake.protocol());
        EXPECT_EQ(S_OK, call->put_CMMProtocol(fake.protocol()));
        EXPECT_EQ(before + 2, refsOf(fake.protocol())) << "the protocol and its controller";
        EXPECT_EQ(S_OK, call->get_CMMProtocol(&protocol));
        EXPECT_EQ(fake.protocol(), protocol);
        // The getter handed out a reference of its own; without this Release the count below would
        // be one too high.
        protocol->Release();
        EXPECT_EQ(S_OK, call->put_CMMProtocol(nullptr));
        EXPECT_EQ(before, refsOf(fake.protocol()));
        failsWithoutProtocol("after a null protocol");

        // A protocol without CNC controller.
        ICMMProtocol* plain = nullptr;
        // Made from the base protocol class, which gives the call no CNC controller: setting it
        // succeeds, and the calls then fail as if there were no protocol.
        ASSERT_EQ(S_OK, com::createInstance<CMMDriverLib::CProtocolImpl>(protocolLock, nullptr, IID_ICMMProtocol,
                                                                         reinterpret_cast<void**>(&plain)));
        EXPECT_EQ(S_OK, call->put_CMMProtocol(plain));
        failsWithoutProtocol("without controller");
        EXPECT_EQ(S_OK, call->put_CMMProtocol(nullptr));
        // A count of 0 shows that the call object kept no reference after the null protocol was
        // set.
        EXPECT_EQ(0u, plain->Release());
    });
    EXPECT_TRUE(moves().moves.empty());

    // Another controller holds the lock: no move, the result untouched.
    caller.run([&] { EXPECT_EQ(S_OK, call->put_CMMProtocol(fake.protocol())); });
    ASSERT_EQ(S_OK, fake.lock(other));
    caller.run([&] {
        ::status result = ::status(77);
        EXPECT_EQ(DISP_E_EXCEPTION, call->Home(&result));
        // The preset 77 makes an untouched result visible. This differs from the case without a
        // protocol, where ActionDenied is written.
        EXPECT_EQ(::status(77), result);
        EXPECT_EQ(kNoLockText + source, takenErrorInfo());
        EXPECT_EQ(DISP_E_EXCEPTION, call->RapidMoveTo(1, 2, 3, &result));
        EXPECT_EQ(::status(77), result);
    });
    EXPECT_TRUE(moves().moves.empty());
    EXPECT_EQ(S_OK, fake.unlock(other));
}

TEST_F(SynchronousCall, SafetyOptionsAcceptOnlyTheUntrustedCallerOption)
{
    makeCall(false);
    caller.run([&] {
        IObjectSafety* safety = nullptr;
        ASSERT_EQ(S_OK, call->QueryInterface(IID_IObjectSafety, reinterpret_cast<void**>(&safety)));
        // enabled starts at 5, so the 0 checked below must have been written by the call.
        DWORD supported = 0, enabled = 5;
        EXPECT_EQ(S_OK, safety->GetInterfaceSafetyOptions(IID_ISynchronousCNCCall, &supported, &enabled));
        EXPECT_EQ(1u, supported);
        EXPECT_EQ(0u, enabled);
        // The two numbers are the mask of options to change and their new values. Option 2 is not
        // in the supported set, which is 1.
        EXPECT_EQ(E_FAIL, safety->SetInterfaceSafetyOptions(IID_ISynchronousCNCCall, 2, 2));
        EXPECT_EQ(E_FAIL, safety->SetInterfaceSafetyOptions(IID_IDispatch, 3, 1));
        EXPECT_EQ(S_OK, safety->SetInterfaceSafetyOptions(IID_ISynchronousCNCCall, 1, 1));
        EXPECT_EQ(S_OK, safety->GetInterfaceSafetyOptions(IID_ISynchronousCNCCall, &supported, &enabled));
        // Shows that the accepted option was stored and is reported back, where it was 0 before.
        EXPECT_EQ(1u, enabled);
        safety->Release();
        ISupportErrorInfo* errors = nullptr;
        ASSERT_EQ(S_OK, call->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(&errors)));
        EXPECT_EQ(S_OK, errors->InterfaceSupportsErrorInfo(IID_ISynchronousCNCCall));
        EXPECT_EQ(S_FALSE, errors->InterfaceSupportsErrorInfo(IID_IDispatch));
        errors->Release();
    });
}

// Each member as "<name> <memid> <invoke kind> <parameters> <help>"
// in vtable order (the default ids count the members, a property's get
// and put sharing the first one's).
std::vector<std::string> membersOf(ITypeInfo* type)
{
    std::vector<std::string> out;
    TYPEATTR* attr = nullptr;
    // A failure gives an empty list, which then fails the comparison in the test. The attributes
    // and each function description belong to the type info and are handed back to it.
    if (FAILED(type->GetTypeAttr(&attr))) return out;
    for (UINT k = 0; k < attr->cFuncs; ++k) {
        FUNCDESC* f = nullptr;
        if (FAILED(type->GetFuncDesc(k, &f))) continue;
        BSTR name = nullptr, help = nullptr;
        // Names and help are looked up by member id. The get and put of a property share one id,
        // so both lines carry the same name and the same help text.
        type->GetDocumentation(f->memid, &name, &help, nullptr, nullptr);
        std::ostringstream line;
        line << com::fromBstr(name) << ' ' << std::hex << f->memid << std::dec << ' ' << f->invkind << ' '
             << f->cParams;
        // The space is written even when there is no help text, so such a line ends in a space, as
        // in "WaitForCompletion 60020004 1 1 ".
        line << ' ' << com::fromBstr(help);
        out.push_back(line.str());
        SysFreeString(name);
        SysFreeString(help);
        type->ReleaseFuncDesc(f);
    }
    type->ReleaseTypeAttr(attr);
    return out;
}

TEST_F(SynchronousCall, TheLibrariesDescribeTheCallAndTheProbeHeadMembersInVtableOrder)
{
    makeCall(false);
    const std::vector<std::string> callMembers = caller.run([&] {
        ITypeInfo* type = nullptr;
        EXPECT_EQ(S_OK, call->GetTypeInfo(0, 0, &type));
        std::vector<std::string> all = type ? membersOf(type) : std::vector<std::string>{};
        if (type) type->Release();
        return all;
    });
    // The invoke kind is 1 for a method, 2 for a get and 4 for a put. The low part of the id is
    // the position in the vtable: the put of CMMProtocol at position 1 takes the id of its get, so
    // Asynchronous, third in line, has 2. TouchPoint at position 10 ends in a. Moving a member
    // changes the ids of those after it.
    const std::vector<std::string> expectedCall = {
        "CMMProtocol 60020000 2 1 ",
        "CMMProtocol 60020000 4 1 ",
        "Asynchronous 60020002 2 1 set the Asynchronous property: default is FALSE",
        "Asynchronous 60020002 4 1 set the Asynchronous property: default is FALSE",
        "WaitForCompletion 60020004 1 1 ",
        "Home 60020005 1 1 Method Homed : Home or Reset the CMM Device ",
        "RapidMoveTo 60020006 1 4 method RapidMoveTo",
        "MeasureTo 60020007 1 7 method MeasureTo",
        "MultipointMove 60020008 1 2 MultipointMove",
        "SafeMoveTo 60020009 1 4 method SafeMoveTo",
        "TouchPoint 6002000a 1 4 method TouchPoint",
    };
    EXPECT_EQ(expectedCall, callMembers);

    ITypeLib* lib = nullptr;
    // Found through the registration of version 1.0, not through the call object as above.
    ASSERT_EQ(S_OK, LoadRegTypeLib(LIBID_CMMDriverLib, 1, 0, 0, &lib));
    ITypeInfo* head = nullptr;
    ASSERT_EQ(S_OK, lib->GetTypeInfoOfGuid(IID_IIndexableProbeHeadProtocol, &head));
    const std::vector<std::string> expectedHead = {
        "SetAngles 60020000 1 3 Move the probe to a new angular position",
        "GetAngles 60020001 1 2 Get the current angular position of the probe",
        "AnglesAreTrusted 60020002 1 2 Ask if the current probe angles are correct",
    };
    EXPECT_EQ(expectedHead, membersOf(head));
    head->Release();
    lib->Release();
    EXPECT_EQ("{573363C3-ABE2-11D4-97C4-0010B50AA7D5}", com::guidText(IID_IIndexableProbeHeadProtocol));
    EXPECT_EQ("{573363C4-ABE2-11D4-97C4-0010B50AA7D5}", com::guidText(DIID__IIndexableProbeHeadProtocolEvents));
}

TEST_F(SynchronousCall, AVersion3ScriptMakesItByProgIdAndRunsAMove)
{
    // The module's class in the process's class table, as the driver's
    // library serves it to CoCreateInstance.
    IUnknown* factory = nullptr;
    ASSERT_EQ(S_OK, module().DllGetClassObject(CLSID_SynchronousCNCCall, IID_IClassFactory,
                                               reinterpret_cast<void**>(&factory)));
    DWORD registration = 0;
    // The registration keeps a reference of its own to the factory, so the local one can go, and
    // it lasts until it is revoked at the end of the test.
    ASSERT_EQ(S_OK, CoRegisterClassObject(CLSID_SynchronousCNCCall, factory, CLSCTX_INPROC_SERVER,
                                          REGCLS_MULTIPLEUSE, &registration));
    factory->Release();

    makeEngine(false, R"(
function measure(sync, protocol) {
    sync.CMMProtocol = protocol;
    var answer = sync.MeasureTo(1, 2, 3, 0, 0, 1);
    return answer + " " + sync.Asynchronous + " " + (sync.CMMProtocol != null);
}
)");
    // The script has to run first, since that is what defines measure.
    ASSERT_EQ(S_OK, onHost([&] { return proxy->Run(); }));
    const std::string answer = onEngine([&] {
        IDispatch* sync = nullptr;
        // Uses the ProgID without a version, while the error source in the other tests carries the
        // versioned one.
        EXPECT_EQ(S_OK, host().CreateObject("ScriptBridge.SynchronousCNCCall", "", &sync));
        if (!sync) return std::string("no object");
        VARIANT args[2];  // the last script argument first
        args[0].vt = VT_DISPATCH;
        // Both arguments lend their pointers without AddRef, so they must not be cleared with
        // VariantClear; that would release references they do not own.
        args[0].pdispVal = fake.protocol();
        args[1].vt = VT_DISPATCH;
        args[1].pdispVal = sync;
        VARIANT result;
        VariantInit(&result);
        EXPECT_EQ(S_OK, host().InvokeScriptMethod("measure", args, 2, &result));
        const std::string out = scripthost::text(result);
        VariantClear(&result);
        sync->Release();
        return out;
    });
    // ActionOK reaches the script as the number 1, and the two properties as a script boolean and
    // an object that is not null. The protocol answers ActionOK by default, so the move does not
    // wait.
    EXPECT_EQ("1 false true", answer);
    EXPECT_EQ(std::vector<std::string>{"MeasureTo 1 2 3 0 0 1"}, moves().moves);
    EXPECT_EQ(S_OK, CoRevokeClassObject(registration));
}

}  // namespace
