// The common file dialog: the responder's answer, the default extension,
// the filter form, the cancel offscreen, and the Qt dialog on a display.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QTimer>

#include "platform/mfc/FileDialog.h"
#include "platform/mfc/tests/GuiWindowFixture.h"

namespace {

constexpr const char* kFilter = "CSV (*.csv)|*.csv|TXT (*.txt)|*.txt||";

// Holds the process-wide responder for one scope. Declare it after the locals its callback
// captures by reference: it is then destroyed first, and the responder is gone before they are.
struct ResponderScope {
    explicit ResponderScope(mfc::FileDialogResponder r) { mfc::setFileDialogResponder(std::move(r)); }
    ~ResponderScope() { mfc::setFileDialogResponder(nullptr); }
};

}  // namespace

TEST(FileDialog, TheFilterTextBecomesLabelAndPatternPairs)
{
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(mfc::parseFileFilter(kFilter), (Pairs{{"CSV (*.csv)", "*.csv"}, {"TXT (*.txt)", "*.txt"}}));
    // A single closing bar ends the list as well as a double one, and several patterns joined by a
    // semicolon stay one string.
    EXPECT_EQ(mfc::parseFileFilter("All|*.a;*.b|"), (Pairs{{"All", "*.a;*.b"}}));
    // A label with no pattern after it yields no pair at all, not a pair with an empty pattern.
    EXPECT_EQ(mfc::parseFileFilter("Lone label||"), Pairs{});
    EXPECT_EQ(mfc::parseFileFilter(""), Pairs{});
}

TEST(FileDialog, TheRespondersAnswerWithTheDefaultExtension)
{
    GuiTestWindow owner(WS_POPUP | WS_VISIBLE, 0, 0, 100, 80);
    CWnd* parent = CWnd::FromHandle(owner.hwnd());
    mfc::FileDialogRequest seen;
    mfc::FileDialogAnswer answer;
    // Both captures are by reference: each DoModal call returns whatever the answer holds at that
    // moment and leaves its request in seen for the checks.
    ResponderScope scope([&](const mfc::FileDialogRequest& r) {
        seen = r;
        return answer;
    });
    struct Case {
        int result;
        const char* path;
        INT_PTR expected;
        const char* chosen;
    };
    // The default extension is added only when the file name itself has no dot: RB3 becomes
    // RB3.csv and RB3.txt stays, while the dot in the folder ex.port does not count. An OK with an
    // empty path ends as a cancel, and a cancelled dialog reports an empty path even if the
    // responder gave one.
    const Case cases[] = {
        {IDOK, "/data/export/RB3", IDOK, "/data/export/RB3.csv"},
        {IDOK, "/data/export/RB3.txt", IDOK, "/data/export/RB3.txt"},
        {IDOK, "/data/ex.port/RB3", IDOK, "/data/ex.port/RB3.csv"},
        {IDCANCEL, "/data/export/RB3", IDCANCEL, ""},
        {IDOK, "", IDCANCEL, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        answer = {c.result, c.path};
        CFileDialog dialog(FALSE, ".csv", "RB3", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kFilter, parent);
        dialog.m_ofn.lpstrTitle = "Export";
        EXPECT_EQ(dialog.DoModal(), c.expected);
        EXPECT_EQ(std::string(dialog.GetPathName()), c.chosen);
        EXPECT_FALSE(seen.open);
        EXPECT_EQ(seen.owner, owner.hwnd());
        EXPECT_EQ(seen.title, "Export");
        // Passed in as ".csv"; the request carries it without the leading dot.
        EXPECT_EQ(seen.defaultExtension, "csv");
        EXPECT_EQ(seen.fileName, "RB3");
        EXPECT_EQ(seen.flags, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT);
        EXPECT_EQ(seen.filters.size(), 2u);
    }
    // The same responder is still installed. Null for the filter and the parent must arrive as an
    // empty list and a null owner.
    CFileDialog open(TRUE, "txt", nullptr, OFN_FILEMUSTEXIST, nullptr, nullptr);
    answer = {IDOK, "/a/b.txt"};
    EXPECT_EQ(open.DoModal(), IDOK);
    EXPECT_TRUE(seen.open);
    EXPECT_EQ(seen.owner, nullptr);
    EXPECT_TRUE(seen.filters.empty());
    EXPECT_EQ(std::string(open.GetFileName()), "b.txt");
    EXPECT_EQ(std::string(open.GetFileExt()), "txt");
}

TEST(FileDialog, OffscreenWithoutAResponderItCancels)
{
    // With a display the call would open a real modal dialog, and nothing here would close it.
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) GTEST_SKIP() << "a display is set";
    CFileDialog dialog(FALSE, "csv", "RB3", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kFilter, nullptr);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(std::string(dialog.GetPathName()), "");
}

TEST(FileDialogXvfb, TheQtDialogListsTheFilterEntries)
{
    QStringList filters;
    QString suffix;
    bool saving = false;
    // Looks for the dialog from inside its loop, then cancels it; gives up
    // after 10 s of tries.
    int tries = 0;
    // DoModal blocks until the dialog closes, so the timer has to run before the call; its
    // timeouts are then served by the dialog's own event loop.
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            // Rejecting every top-level file dialog, active or not, lets DoModal return, so the
            // test fails on the empty filters below instead of hanging.
            if (++tries > 500)
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* d = qobject_cast<QFileDialog*>(w)) d->reject();
            return;
        }
        // Copied out before the reject, since the dialog may not outlive DoModal.
        filters = dialog->nameFilters();
        suffix = dialog->defaultSuffix();
        saving = dialog->acceptMode() == QFileDialog::AcceptSave;
        poll.stop();
        dialog->reject();
    });
    poll.start();
    CFileDialog dialog(FALSE, ".csv", "RB3", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kFilter, nullptr);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // Needed when DoModal returns without the callback having found a dialog; otherwise the timer
    // is already stopped.
    poll.stop();
    EXPECT_EQ(filters, (QStringList{"CSV (*.csv)", "TXT (*.txt)"}));
    EXPECT_EQ(suffix, "csv");
    EXPECT_TRUE(saving);
}
