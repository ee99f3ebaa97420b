/*
 * Exercises CPathDialog from its static path helpers up to the modal browser, checking result
 * codes, message texts and what ends up on disk. The dialog tests install a hook that works the
 * browser's controls while DoModal runs, and afterwards compare what the hook stored in local
 * variables. The message box responder, browser hook, network switch and allocator flag are set
 * outside any one dialog, so guard objects or explicit calls reset them before the next test.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/mfc/Gui.h"
#include "testing/InputDriver.h"
#include "testing/TestSupport.h"
#include "ui/components/tools/PathDialog.h"

namespace {

using testsupport::grabWindow;
using testsupport::saveScreenshot;

// False covers a missing path as well as one that is not a folder, so the tests also use it to
// prove that nothing was created.
bool isFolder(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Answers message boxes with `answer` and keeps their texts.
struct BoxAnswers {
    std::vector<std::string> texts;
    int answer = IDYES;
    // The responder holds `this` and reads `answer` at each box, so a test can change the answer
    // between calls. The object must stay in place until its destructor clears the responder.
    BoxAnswers()
    {
        mfc::setMessageBoxResponder([this](const mfc::MessageBoxRequest& r) {
            texts.push_back(r.text);
            return answer;
        });
    }
    ~BoxAnswers() { mfc::setMessageBoxResponder({}); }
};

// Switches network paths on or off for a scope. The destructor sets false rather than the earlier
// value, so these guards do not nest.
struct NetworkAllowed {
    explicit NetworkAllowed(bool allow) { CPathDialog::AllowNetWorkDirectories(allow); }
    ~NetworkAllowed() { CPathDialog::AllowNetWorkDirectories(false); }
};

TEST(PathDialog, FileNameRules)
{
    struct Case {
        const char* name;
        bool valid;
    };
    // A dot or blank inside the name passes, as in "my data.v2", while at either end it is
    // refused.
    for (const Case c : {Case{"data", true}, Case{"my data.v2", true}, Case{"", false}, Case{" data", false},
                         Case{"data ", false}, Case{"\tdata", false}, Case{"data.", false}, Case{".hidden", false},
                         Case{"..", false}, Case{"a:b", false}, Case{"a/b", false}, Case{"a\\b", false},
                         Case{"a*b", false}, Case{"a?b", false}, Case{"a<b", false}, Case{"a>b", false},
                         Case{"a|b", false}, Case{"a\"b", false}})
        EXPECT_EQ(CPathDialog::IsFileNameValid(c.name), c.valid) << c.name;
    EXPECT_FALSE(CPathDialog::IsFileNameValid(nullptr));
}

TEST(PathDialog, ConcatPathAddsOneSeparator)
{
    struct Case {
        const char* root;
        const char* more;
        int result;
        const char* joined;
    };
    // A root that already ends in a separator gets no second one, so "/" gives "/data". A null
    // addition succeeds and changes nothing, whereas an empty root is refused.
    for (const Case c : {Case{"/", "data", 0, "/data"}, Case{"/tmp", "data", 0, "/tmp/data"},
                         Case{"/tmp", nullptr, 0, "/tmp"}, Case{"", "data", 1, ""}}) {
        char buffer[CPathDialog::kMaxPath] = {};
        std::strcpy(buffer, c.root);
        EXPECT_EQ(CPathDialog::ConcatPath(buffer, c.more), c.result) << c.root;
        EXPECT_STREQ(buffer, c.joined) << c.root;
    }
    EXPECT_EQ(CPathDialog::ConcatPath(nullptr, "x"), 1);
    // A result that would not fit the path buffer leaves the root as it was.
    char buffer[CPathDialog::kMaxPath] = {};
    // 251 characters of root, a separator and ten more would make 262.
    const std::string root = "/" + std::string(250, 'r');
    std::strcpy(buffer, root.c_str());
    EXPECT_EQ(CPathDialog::ConcatPath(buffer, "0123456789"), 1);
    EXPECT_EQ(std::string(buffer), root);
}

TEST(PathDialog, TouchValidatesEveryComponentBeforeCreatingAny)
{
    testsupport::TempDir dir;
    const std::string top = dir / "a";
    struct Case {
        std::string path;
        int result;
    };
    // In the first four paths "a" is a valid name and the invalid part comes later, as a trailing
    // dot, a colon or an empty component. Folder "a" staying absent shows that the whole path is
    // checked first.
    for (const Case& c : {Case{top + "/b./c", 1}, Case{top + "/b/c:d", 1}, Case{top + "/b/", 1}, Case{top + "//b", 1},
                          Case{"relative/path", 1}, Case{"", 1}, Case{"/" + std::string(300, 'x'), 1}}) {
        EXPECT_EQ(CPathDialog::Touch(c.path.c_str(), false), c.result) << c.path;
        EXPECT_FALSE(isFolder(top)) << c.path;
    }
    EXPECT_EQ(CPathDialog::Touch(nullptr), 1);

    // With true as the second argument the path is only validated: 0 comes back though nothing
    // exists yet.
    EXPECT_EQ(CPathDialog::Touch((top + "/b/c").c_str(), true), 0);
    EXPECT_FALSE(isFolder(top));
    EXPECT_EQ(CPathDialog::Touch("/", true), 0);
    EXPECT_EQ(CPathDialog::Touch("/", false), 0);

    EXPECT_EQ(CPathDialog::Touch((top + "/b/c").c_str(), false), 0);
    EXPECT_TRUE(isFolder(top + "/b/c"));
    EXPECT_EQ(CPathDialog::Touch((top + "/b/c").c_str(), false), 0);  // existing levels are fine

    // Every name here is valid, but a regular file stands where a folder is needed, so the failure
    // comes while creating and gives 2 instead of 1.
    testsupport::writeFile(dir / "file", "x");
    EXPECT_EQ(CPathDialog::Touch((dir / "file/sub").c_str(), false), 2);
}

TEST(PathDialog, NetworkPathsOnlyWhenAllowedAndNeverCreated)
{
    EXPECT_EQ(CPathDialog::Touch("//server/share", true), 1);
    NetworkAllowed allowed(true);
    EXPECT_EQ(CPathDialog::Touch("//server/share", true), 0);
    EXPECT_EQ(CPathDialog::Touch("//server/sh:are", true), 1);
    EXPECT_EQ(CPathDialog::Touch("//server/share", false), 2);
    EXPECT_FALSE(isFolder("/server"));
}

TEST(PathDialog, MakeSurePathExistsAsksAndTells)
{
    testsupport::TempDir dir;
    BoxAnswers boxes;
    EXPECT_EQ(CPathDialog::MakeSurePathExists(dir.path.c_str()), 0);
    EXPECT_TRUE(boxes.texts.empty());

    const std::string missing = dir / "x/y/z";
    boxes.answer = IDNO;
    EXPECT_EQ(CPathDialog::MakeSurePathExists(missing.c_str()), -1);
    EXPECT_FALSE(isFolder(dir / "x"));
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], "The folder:\n\n" + missing + "\n\ndoes not exist. Do you want the folder to be created?");

    boxes.answer = IDYES;
    EXPECT_EQ(CPathDialog::MakeSurePathExists(missing.c_str()), 0);
    EXPECT_TRUE(isFolder(missing));

    // The answer is still IDYES, so two boxes are expected, with the error text after the
    // question. "p" is valid by itself and must still not appear.
    const std::string invalid = dir / "p/q.";
    boxes.texts.clear();
    EXPECT_EQ(CPathDialog::MakeSurePathExists(invalid.c_str()), 1);
    ASSERT_EQ(boxes.texts.size(), 2u);
    EXPECT_EQ(boxes.texts[1], "The folder:\n\n" + invalid + "\n\nis invalid. Please reenter.");
    EXPECT_FALSE(isFolder(dir / "p"));

    testsupport::writeFile(dir / "file", "x");
    const std::string blocked = dir / "file/sub";
    boxes.texts.clear();
    EXPECT_EQ(CPathDialog::MakeSurePathExists(blocked.c_str()), 2);
    ASSERT_EQ(boxes.texts.size(), 2u);
    EXPECT_EQ(boxes.texts[1], "The folder:\n\n" + blocked + "\n\ncan not be created. Please double check.");
}

// Runs `drive` on the browser once it is up; removed at the end.
struct BrowserHook {
    explicit BrowserHook(std::function<void(HWND)> drive) { mfc::setBrowseForFolderHook(std::move(drive)); }
    ~BrowserHook() { mfc::setBrowseForFolderHook({}); }
};

std::string windowText(HWND hwnd)
{
    char text[CPathDialog::kMaxPath] = {};
    GetWindowText(hwnd, text, sizeof text);
    return text;
}

// Replaces the edit box's text through the keyboard, as a user would.
void typeInto(testsupport::InputDriver& input, HWND edit, const std::string& text)
{
    SetFocus(edit);
    // Selects the whole text, so the Delete key empties the box even when `text` is empty and
    // nothing is typed after it.
    SendMessage(edit, EM_SETSEL, 0, -1);
    input.key(Qt::Key_Delete);
    input.type(QString::fromStdString(text));
}

TEST(PathDialog, TypedMissingFoldersAreCreatedOnYes)
{
    testsupport::TempDir dir;
    BoxAnswers boxes;
    testsupport::InputDriver input;
    const std::string typed = dir / "new/level/two";
    std::string shownFirst;
    // Starts as true so that a hook that never ran fails the later EXPECT_FALSE.
    bool okAfterEmptying = true;
    // Runs inside DoModal and writes to the locals above by reference. An ASSERT in it leaves only
    // the lambda, not the test.
    BrowserHook hook([&](HWND browser) {
        HWND edit = GetDlgItem(browser, CPathDialog::IDC_FOLDERTREE_EDIT);
        ASSERT_TRUE(edit);
        shownFirst = windowText(edit);
        typeInto(input, edit, "");
        okAfterEmptying = IsWindowEnabled(GetDlgItem(browser, IDOK));
        saveScreenshot(grabWindow(browser), "empty");
        typeInto(input, edit, typed);
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(browser, IDOK)));
        RECT ok;
        GetClientRect(GetDlgItem(browser, IDOK), &ok);
        input.click(GetDlgItem(browser, IDOK), POINT{ok.right / 2, ok.bottom / 2});
    });
    CPathDialog dialog("Choose", "Pick a folder", dir.path.c_str());
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(shownFirst, dir.path.string());
    EXPECT_FALSE(okAfterEmptying);
    EXPECT_EQ(std::string(dialog.GetPathName()), typed);
    EXPECT_TRUE(isFolder(typed));
    ASSERT_EQ(boxes.texts.size(), 1u);
}

TEST(PathDialog, DeclinedOrInvalidFoldersKeepTheBrowserOpen)
{
    testsupport::TempDir dir;
    BoxAnswers boxes;
    testsupport::InputDriver input;
    struct Case {
        std::string typed;
        int answer;
        std::size_t boxes;
    };
    // The last number is the count of boxes: declining ends after the question, while agreeing to
    // an invalid path brings a second box with the error.
    const std::vector<Case> cases = {{dir / "declined/x", IDNO, 1}, {dir / "bad./x", IDYES, 2}, {dir / "a/b:c", IDYES, 2}};
    for (const Case& c : cases) {
        boxes.texts.clear();
        boxes.answer = c.answer;
        bool open = false, focusInEdit = false;
        BrowserHook hook([&](HWND browser) {
            HWND edit = GetDlgItem(browser, CPathDialog::IDC_FOLDERTREE_EDIT);
            SetWindowText(edit, c.typed.c_str());  // the input driver types no colon
            // Focus is moved away from the edit box first, so finding it there after the click
            // shows that the dialog put it back.
            SetFocus(GetDlgItem(browser, IDOK));
            RECT ok;
            GetClientRect(GetDlgItem(browser, IDOK), &ok);
            input.click(GetDlgItem(browser, IDOK), POINT{ok.right / 2, ok.bottom / 2});
            open = IsWindow(browser) && IsWindowVisible(browser);
            focusInEdit = GetFocus() == edit;
            // DoModal returns only once the browser closes, so the hook cancels it after taking
            // its readings, which gives the -1 expected below.
            input.click(GetDlgItem(browser, IDCANCEL), POINT{ok.right / 2, ok.bottom / 2});
        });
        CPathDialog dialog(nullptr, "Pick a folder", dir.path.c_str());
        EXPECT_EQ(dialog.DoModal(), -1) << c.typed;
        EXPECT_TRUE(open) << c.typed;
        EXPECT_TRUE(focusInEdit) << c.typed;
        ASSERT_EQ(boxes.texts.size(), c.boxes) << c.typed;
        if (c.boxes == 2) {
            EXPECT_NE(boxes.texts[1].find("is invalid"), std::string::npos) << c.typed;
        }
    }
    EXPECT_FALSE(isFolder(dir / "declined"));
    EXPECT_FALSE(isFolder(dir / "a"));
}

TEST(PathDialog, NoAllocatorNoBrowser)
{
    bool shown = false;
    BrowserHook hook([&](HWND) { shown = true; });
    // Cancelling also gives -1, so `shown` is what tells that the browser never came up. The flag
    // outlives the dialog and is set back afterwards.
    mfc::setShellAllocatorAvailable(false);
    CPathDialog dialog;
    EXPECT_EQ(dialog.DoModal(), -1);
    mfc::setShellAllocatorAvailable(true);
    EXPECT_FALSE(shown);
}

}  // namespace
