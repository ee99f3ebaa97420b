// The tray menu's commands against the real server: the password, the
// server's console and the shutdown.
#include <gtest/gtest.h>

#include <sstream>

#include "platform/mfc/Gui.h"
#include "testing/ModalAnswers.h"
#include "platform/widgetry/DlgSupportPswd.h"
#include "testing/simdefault/SimulatedServer.h"
#include "tools/prefpages/GuiOspPassword.h"
#include "ui/app/MainWindow.h"
#include "ui/app/SystemTrayNotificationReceiver.h"
#include "ui/app/tests/KorvoHarness.h"

namespace {

// The flags of item `id` in the menu the tray opens (through the
// responder), searched in its submenus too; -1 when it is not there.
int trayItemFlags(CSystemTrayNotificationReceiver& tray, UINT id)
{
    int flags = -1;
    mfc::setPopupMenuResponder([&](const mfc::PopupMenuRequest& r) {
        std::vector<mfc::MenuItem> items = r.items;
        for (std::size_t i = 0; i < items.size(); ++i) {
            const mfc::MenuItem item = items[i];
            if (item.flags & MF_POPUP) {
                const std::vector<mfc::MenuItem> sub = mfc::menuItems(reinterpret_cast<HMENU>(item.id));
                items.insert(items.end(), sub.begin(), sub.end());
            } else if (!(item.flags & MF_SEPARATOR) && item.id == id) {
                flags = static_cast<int>(item.flags);
            }
        }
        return 0u;
    });
    tray.openPopupMenu();
    mfc::setPopupMenuResponder(nullptr);
    return flags;
}

TEST(TrayMenuEndToEnd, ThePasswordTheServersConsoleAndTheShutdownGoThroughTheMenu)
{
    simdefault::SimulatedServer sim({BREVD_PROGRAM, SIM_SERVER_TREE_PROGRAM, TRACKER_SIM_SCENARIO, TRACKER_SIM_DIR});
    ASSERT_TRUE(sim.start());
    korvotest::KorvoHarness h(sim.dataHome(), sim.root());
    // Every level's code is the default access code: its password gives level 1.
    const std::string password = "tray-e2e-pass";
    h.setValue("Default access code", GuiOspPassword().codeString(password));
    ASSERT_TRUE(korvotest::startMeasuring(h));
    const boost::shared_ptr<OSPCtrl> ctrl = theApp.controller();
    CSystemTrayNotificationReceiver* tray = theApp._pMainWindow->getTrayReceiver();
    ASSERT_TRUE(tray);
    const auto command = [tray](UINT id) { ::win::SendMessage(tray->m_hWnd, WM_COMMAND, id, 0); };

    // 25: the typed password raises the level to 1, which offers item 13.
    ASSERT_EQ(static_cast<int>(ctrl->getPasswdUserLevel()), 0);
    EXPECT_EQ(trayItemFlags(*tray, 13), -1);
    {
        testsupport::InputDriver input;
        testsupport::ModalAnswers answers;
        answers.add(korvotest::korvoText(74), [&](win::HWND dialog) {
            // A window the server's events show may have taken the focus:
            // the operator clicks into the box.
            korvotest::clickControl(input, win::GetDlgItem(dialog, CDlgSupportPswd::IDC_PSWD));
            input.type(QString::fromStdString(password));
            korvotest::clickControl(input, win::GetDlgItem(dialog, IDOK));
        });
        command(25);
        EXPECT_EQ(answers.pending(), 0u);
    }
    EXPECT_EQ(static_cast<int>(ctrl->getPasswdUserLevel()), 1);
    const int before = trayItemFlags(*tray, 13);
    ASSERT_NE(before, -1);
    EXPECT_FALSE(before & MF_CHECKED);

    // 13: the server shows its console; its super-user event checks item 13.
    command(13);
    ASSERT_TRUE(win::pumpMessagesUntil([&] { return ctrl->consoleShown(); }, std::chrono::seconds(30)));
    EXPECT_TRUE(trayItemFlags(*tray, 13) & MF_CHECKED);

    // 7: the server exits and the message loop ends with code 0; a normal
    // quit, to the program's end, logs no error.
    const std::size_t logged = korvotest::readFile(h.logFile()).size();
    command(7);
    win::MSG quit{};
    ASSERT_TRUE(win::pumpMessagesUntil([&] { return win::PeekMessage(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE); },
                                       std::chrono::seconds(30)));
    EXPECT_EQ(quit.wParam, 0u);
    EXPECT_NE(sim.server->waitExit(testsupport::ChildProcess::Limit(30000)), -1000) << "the server did not exit";
    EXPECT_EQ(h.shutdown(), 0);
    std::istringstream after(korvotest::readFile(h.logFile()).substr(logged));
    for (std::string line; std::getline(after, line);)
        EXPECT_EQ(line.find(" ERROR "), std::string::npos) << line;
}

}  // namespace
