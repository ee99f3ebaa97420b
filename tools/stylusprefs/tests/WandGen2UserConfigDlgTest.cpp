// The stylus program's dialog, driven through its widgets, on a temporary
// registry store and data tree, without a dongle.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/mfc/Gui.h"
#include "platform/win/ShellExecute.h"
#include "testing/OpenRecorder.h"
#include "tools/stylusprefs/DongleCallbacks.h"
#include "tools/stylusprefs/tests/StylusDialogFixture.h"

using namespace stylustest;

// Texts from the language table, the test page first, the help file beside the texts.
TEST_F(StylusDialogTest, OpensOnTheTestPageWithTheTableTexts)
{
    open();
    char title[128] = {};
    ::win::GetWindowText(dlg->GetSafeHwnd(), title, sizeof title);
    EXPECT_EQ(title, texts(36));
    const HICON icon = ::win::LoadIcon(::win::GetModuleHandle(nullptr), MAKEINTRESOURCE(128));
    ASSERT_TRUE(icon) << "icon resource 128";
    EXPECT_EQ(reinterpret_cast<HICON>(::win::SendMessage(dlg->GetSafeHwnd(), WM_GETICON, 1, 0)), icon);
    EXPECT_EQ(reinterpret_cast<HICON>(::win::SendMessage(dlg->GetSafeHwnd(), WM_GETICON, 0, 0)), icon);
    int iconWidth = 0, iconHeight = 0;
    EXPECT_TRUE(mfc::iconPixels(icon, &iconWidth, &iconHeight, nullptr));
    EXPECT_EQ(iconWidth, 32);
    EXPECT_EQ(iconHeight, 32);
    EXPECT_EQ(textOf(Dlg::IDC_RADIO_OSP), texts(1));
    EXPECT_EQ(textOf(Dlg::IDC_LABEL_POSITION), texts(35));
    EXPECT_EQ(textOf(Dlg::IDC_SET_DEFAULT), texts(32));
    EXPECT_EQ(dlg->IsDlgButtonChecked(Dlg::IDC_RADIO_TEST), BST_CHECKED);
    EXPECT_EQ(dlg->IsDlgButtonChecked(Dlg::IDC_SUCCESS), BST_CHECKED);
    EXPECT_TRUE(visible(Dlg::IDC_BUTTON_EVENT));
    EXPECT_FALSE(visible(Dlg::IDC_ADD));
    EXPECT_FALSE(visible(Dlg::IDC_SET_LOW_BATTERY));
    EXPECT_EQ(textOf(Dlg::IDC_PERIOD), "1");
    EXPECT_EQ(dlg->helpFilePath(), data.path.string() + "/lang/EN/StylusPrefs.chm");
    testsupport::saveScreenshot(testsupport::grabWindow(dlg->GetSafeHwnd()), "C");

    click(Dlg::IDC_RADIO_PROBE);
    EXPECT_EQ(dlg->IsDlgButtonChecked(Dlg::IDC_RADIO_TEST), BST_UNCHECKED);
    EXPECT_EQ(dlg->IsDlgButtonChecked(Dlg::IDC_SUCCESS), BST_CHECKED) << "the other group keeps its choice";
    EXPECT_TRUE(visible(Dlg::IDC_SET_LOW_BATTERY));
    EXPECT_FALSE(visible(Dlg::IDC_BUTTON_EVENT));
    testsupport::saveScreenshot(testsupport::grabWindow(dlg->GetSafeHwnd()), "B");
}

// The stored sequence is shown at its last element; Del, Add and Clear edit
// it from the fields, and "Set OSP Buzz" stores it under its kind.
TEST_F(StylusDialogTest, SequencesEditedThroughTheButtons)
{
    settings->setRange(admin::WendrixProductReg::CURRENT_USER);
    settings->setNature(admin::WendrixProductReg::SOFTWARE);
    settings->setDomain(admin::WendrixProductReg::PARAMS);
    settings->setModeReadOnly(false);
    saveBuzzParam(*settings, BuzzSuccess, {{50, 20, 100}, {60, 30, 150}});
    open();
    click(Dlg::IDC_RADIO_OSP);
    ASSERT_TRUE(visible(Dlg::IDC_ADD));
    EXPECT_EQ(dlg->position(), 2u);
    EXPECT_EQ(textOf(Dlg::IDC_FREQUENCY), "60");
    EXPECT_EQ(textOf(Dlg::IDC_DURATION), "100") << "shown at the slider's maximum";
    EXPECT_EQ(textOf(Dlg::IDC_RATE), "Repetition rate: 4.0 Hz");
    testsupport::expectMatchesReference(testsupport::grabWindow(dlg->GetSafeHwnd()), "CWandGen2UserConfigDlg-A",
                                        {40, 64});

    click(Dlg::IDC_DEL);
    EXPECT_EQ(dlg->sequence(BuzzSuccess), (std::vector<BuzzPrms>{{50, 20, 100}}));
    EXPECT_EQ(dlg->position(), 1u);
    EXPECT_EQ(textOf(Dlg::IDC_RATE), "Repetition rate: 10.0 Hz");

    // The frequency slider dragged to its end: the field follows on release.
    RECT r;
    ::win::GetClientRect(item(Dlg::IDC_SLIDER_FREQUENCY), &r);
    const POINT thumb{5 + static_cast<int>((r.right - 10) * 50 / 100), r.bottom / 2};
    input.drag(item(Dlg::IDC_SLIDER_FREQUENCY), thumb, POINT{r.right + 20, r.bottom / 2});
    EXPECT_EQ(textOf(Dlg::IDC_FREQUENCY), "100");
    click(Dlg::IDC_ADD);
    EXPECT_EQ(dlg->sequence(BuzzSuccess), (std::vector<BuzzPrms>{{50, 20, 100}, {100, 20, 100}}));
    EXPECT_EQ(dlg->position(), 2u);

    click(Dlg::IDC_SET_OSP_BUZZ);
    EXPECT_EQ(stored(BuzzSuccess), (std::vector<BuzzPrms>{{50, 20, 100}, {100, 20, 100}}));

    click(Dlg::IDC_CLEAR);
    EXPECT_TRUE(dlg->sequence(BuzzSuccess).empty());
    EXPECT_EQ(dlg->position(), 0u);
    EXPECT_EQ(textOf(Dlg::IDC_RATE), "");
    click(Dlg::IDC_DEL);
    EXPECT_TRUE(dlg->sequence(BuzzSuccess).empty()) << "Del on an empty sequence";
    click(Dlg::IDC_ADD);
    EXPECT_EQ(dlg->sequence(BuzzSuccess).size(), 1u);
    EXPECT_EQ(dlg->position(), 1u);

    click(Dlg::IDC_FAILED);
    EXPECT_EQ(dlg->position(), 0u) << "the failure sequence is empty";
    click(Dlg::IDC_ADD);
    click(Dlg::IDC_SET_OSP_BUZZ);
    EXPECT_EQ(stored(BuzzFailed).size(), 1u);
    EXPECT_EQ(stored(BuzzSuccess).size(), 2u) << "the other kind is untouched";
}

// A typed position outside the sequence deletes nothing; the spin moves
// through the elements.
TEST_F(StylusDialogTest, PositionTypedOrSpun)
{
    open();
    click(Dlg::IDC_RADIO_OSP);
    for (int i = 0; i < 3; ++i) click(Dlg::IDC_ADD);
    ASSERT_EQ(dlg->sequence(BuzzSuccess).size(), 3u);
    ::win::SetWindowText(item(Dlg::IDC_POSITION), "7");
    click(Dlg::IDC_DEL);
    EXPECT_EQ(dlg->sequence(BuzzSuccess).size(), 3u);
    ::win::SetWindowText(item(Dlg::IDC_POSITION), "3");
    click(Dlg::IDC_DEL);
    EXPECT_EQ(dlg->sequence(BuzzSuccess).size(), 2u);
    EXPECT_EQ(dlg->position(), 2u);
    RECT r;
    ::win::GetClientRect(item(Dlg::IDC_SPIN), &r);
    input.click(item(Dlg::IDC_SPIN), POINT{r.right / 2, r.bottom - 2});
    EXPECT_EQ(textOf(Dlg::IDC_POSITION), "1");
}

// The callbacks reach the dialog through its window only: a button record
// shows the last button's text; once the dialog is gone they do nothing, and
// a post to a window that no longer exists frees its record.
TEST_F(StylusDialogTest, CallbacksPostToTheOpenDialogOnly)
{
    using namespace stylusprefs;
    const int before = ButtonRecord::alive();
    callbacks::onButton(7, ButtonsEvents{{1, 0, 0}}, ButtonsStatus{{1, 1, 1}});
    EXPECT_EQ(ButtonRecord::alive(), before) << "no dialog: nothing made";
    open();
    const HWND window = dlg->GetSafeHwnd();
    EXPECT_EQ(callbackWindow(), window);
    callbacks::onButton(7, ButtonsEvents{{2, 0, 1}}, ButtonsStatus{{1, 1, 0}});
    EXPECT_EQ(ButtonRecord::alive(), before + 1);
    testsupport::settleGui();
    EXPECT_EQ(ButtonRecord::alive(), before) << "deleted by the handler";
    EXPECT_EQ(textOf(Dlg::IDC_BUTTON_EVENT), texts(28)) << "buttons 1 and 3: button 3's text";
    callbacks::onButton(7, ButtonsEvents{{0, 3, 0}}, ButtonsStatus{{1, 0, 1}});
    callbacks::onProbeWakeUp(7, ButtonsEvents{{0, 0, 0}}, ButtonsStatus{{1, 1, 1}});
    testsupport::settleGui();
    EXPECT_EQ(textOf(Dlg::IDC_BUTTON_EVENT), texts(27));
    EXPECT_EQ(ButtonRecord::alive(), before);

    dlg->DestroyWindow();
    EXPECT_EQ(callbackWindow(), nullptr);
    callbacks::onButton(7, ButtonsEvents{{1, 0, 0}}, ButtonsStatus{{1, 1, 1}});
    callbacks::onDongleDisconnected(7);
    EXPECT_EQ(ButtonRecord::alive(), before);

    setCallbackWindow(window);  // a late callback that read the old handle
    callbacks::onProbeWakeUp(7, ButtonsEvents{{1, 0, 0}}, ButtonsStatus{{1, 1, 1}});
    setCallbackWindow(nullptr);
    EXPECT_EQ(ButtonRecord::alive(), before) << "the failed post freed its record";
}

// The help program started by "?" below.
TEST(StylusHelpChild, RecordsItsArguments)
{
    if (!testsupport::recordOpenArguments()) GTEST_SKIP() << "child mode only";
}

// "?" opens the help file with the program associated with ".chm"; without
// the file or the association nothing starts and the dialog goes on.
TEST_F(StylusDialogTest, HelpOpensTheHelpFile)
{
    open();
    click(Dlg::IDC_HELP_BUTTON);  // no help file
    boost::filesystem::create_directories(data.path / "lang" / "EN");
    std::ofstream(dlg->helpFilePath()) << "help";
    const std::vector<std::string> opener = ::win::setDesktopOpener({});  // nor a desktop opener
    click(Dlg::IDC_HELP_BUTTON);  // no association
    ::win::setDesktopOpener(opener);
    ASSERT_TRUE(testsupport::associateOpenRecorder(".chm", "StylusHelpChild.RecordsItsArguments"));
    testsupport::OpenRecorderFifo fifo;
    click(Dlg::IDC_HELP_BUTTON);
    std::vector<std::string> arguments;
    ASSERT_TRUE(fifo.wait(arguments, 20000));
    EXPECT_EQ(arguments, std::vector<std::string>{dlg->helpFilePath()});
    EXPECT_TRUE(::win::IsWindow(dlg->GetSafeHwnd()));
}
