// An engine asked for inside a message sent by another thread. Its own
// program: the stand-in GUI layer it needs replaces the process's, which the
// other script-bridge tests have from their GUI test main.

#include <gtest/gtest.h>

#include <memory>

#include "clients/scriptbridge/CMMProtocolScript.h"
#include "clients/scriptbridge/EngineApartment.h"
#include "clients/scriptbridge/tests/ScriptHostFixture.h"
#include "testing/GuiStandIn.h"

using namespace scripthost;
using scriptbridge::CEngineThread;
using scriptbridge::CreateEngineInApartment;

TEST_F(ScriptHost, NoEngineIsMadeFromInsideAMessageSentByAnotherThread)
{
    std::unique_ptr<CEngineThread> thread;
    void* p = reinterpret_cast<void*>(0x1);
    testsupport::SentMessageTarget protocolSide([&](win::HWND, win::UINT) -> win::LRESULT {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        const HRESULT hr = CreateEngineInApartment(&scriptbridge::createScript3Engine, IID__IScriptEngine, &p, thread);
        CoUninitialize();
        return hr;
    });
    EXPECT_EQ(E_FAIL, HRESULT(win::SendMessage(protocolSide.hwnd(), win::WM_APP, 0, 0)));
    EXPECT_EQ(nullptr, p);
    EXPECT_FALSE(thread);
    EXPECT_EQ(0, module().lockCount().count());
}
