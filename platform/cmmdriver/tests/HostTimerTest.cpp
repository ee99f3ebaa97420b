#include <gtest/gtest.h>

#include "platform/cmmdriver/HostTimer.h"
#include "platform/timekeep/Clock.h"
#include "platform/win/Window.h"
#include "testing/ComTestSupport.h"

using namespace CMMDriverLib;

namespace {

// A sink of _ITimerEvents that counts the ticks.
class TickSink final : public IDispatch {
public:
    int ticks = 0;
    HRESULT QueryInterface(REFIID iid, void** ppv) override
    {
        *ppv = nullptr;
        if (iid != IID_IUnknown && iid != IID_IDispatch && iid != DIID__ITimerEvents) return E_NOINTERFACE;
        *ppv = this;
        return S_OK;
    }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT GetTypeInfoCount(UINT* n) override
    {
        *n = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, OLECHAR**, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        if (id == 1) ++ticks;
        return S_OK;
    }
};

void putBool(IDispatch* d, const char* name, bool value)
{
    VARIANT v;
    v.vt = VT_BOOL;
    v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    DISPID put = DISPID_PROPERTYPUT;
    DISPPARAMS p;
    p.rgvarg = &v;
    p.cArgs = 1;
    p.rgdispidNamedArgs = &put;
    p.cNamedArgs = 1;
    ASSERT_EQ(S_OK, d->Invoke(testsupport::dispIdOf(d, name), GUID_NULL, 0, DISPATCH_PROPERTYPUT, &p,
                              nullptr, nullptr, nullptr));
}

}  // namespace

TEST(HostTimer, FiresEveryIntervalWhileEnabledAndNotPaused)
{
    timekeep::ManualClock clock;
    ITimer* timer = nullptr;
    ASSERT_EQ(S_OK, createHostTimer(nullptr, IID_ITimer, reinterpret_cast<void**>(&timer)));
    IConnectionPointContainer* cpc = nullptr;
    ASSERT_EQ(S_OK, timer->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&cpc)));
    IConnectionPoint* cp = nullptr;
    ASSERT_EQ(S_OK, cpc->FindConnectionPoint(DIID__ITimerEvents, &cp));
    TickSink sink;
    DWORD cookie = 0;
    ASSERT_EQ(S_OK, cp->Advise(&sink, &cookie));

    LONG interval = 0;
    timer->get_Interval(&interval);
    EXPECT_EQ(1000, interval);
    ASSERT_EQ(S_OK, timer->put_Interval(50));
    auto runFor = [&](double ms) {
        for (int i = 0; i < ms / 10; ++i) {
            clock.advance(10);
            win::pumpMessages();
        }
    };
    runFor(200);
    EXPECT_EQ(0, sink.ticks);  // not enabled yet
    putBool(timer, "Enabled", true);
    runFor(120);
    EXPECT_EQ(2, sink.ticks);
    putBool(timer, "Paused", true);
    VARIANT_BOOL paused = 0;
    timer->get_Paused(&paused);
    EXPECT_EQ(VARIANT_TRUE, paused);
    runFor(200);
    EXPECT_EQ(2, sink.ticks);
    timer->put_Paused(VARIANT_FALSE);
    runFor(50);
    EXPECT_EQ(3, sink.ticks);
    timer->put_Enabled(VARIANT_FALSE);
    runFor(200);
    EXPECT_EQ(3, sink.ticks);
    timer->put_Enabled(VARIANT_TRUE);
    EXPECT_EQ(S_OK, cp->Unadvise(cookie));
    cp->Release();
    cpc->Release();
    timer->Release();  // its window timer goes with it
    runFor(200);
    EXPECT_EQ(3, sink.ticks);
}
