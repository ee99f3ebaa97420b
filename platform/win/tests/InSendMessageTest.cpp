// InSendMessage, with a stand-in GUI layer so that another thread can send
// to a window of the GUI thread.

#include <gtest/gtest.h>

#include "platform/win/Window.h"
#include "testing/GuiStandIn.h"

using namespace win;

TEST(InSendMessage, TrueOnlyWhileServingAMessageSentFromAnotherThread)
{
    testsupport::SentMessageTarget target([](HWND hwnd, UINT message) -> LRESULT {
        if (message == WM_APP + 1) return InSendMessage() ? 1 : 2;
        // Sent from another thread; inside, a send to its own window is not.
        return (InSendMessage() ? 10 : 20) + SendMessage(hwnd, WM_APP + 1, 0, 0) + (InSendMessage() ? 100 : 200);
    });
    ASSERT_NE(target.hwnd(), nullptr);
    EXPECT_FALSE(InSendMessage());
    EXPECT_EQ(SendMessage(target.hwnd(), WM_APP, 0, 0), 112);
    EXPECT_FALSE(InSendMessage());
}
