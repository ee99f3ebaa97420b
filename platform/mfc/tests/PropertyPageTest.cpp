// Property pages, extension libraries' templates, the dialog-button helpers
// and the edit and button styles that the settings pages use.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>

#include "platform/mfc/Afx.h"
#include "platform/mfc/AfxExt.h"
#include "platform/mfc/tests/GuiWindowFixture.h"
#include "testing/GuiTestSupport.h"
#include "testing/InputDriver.h"

namespace {

constexpr UINT kPageTemplate = 4300;
constexpr int kPageEdit = 1201, kPageCheck = 1202;

DialogTemplate pageTemplate(const char* text)
{
    DialogTemplate t;
    t.rect = RECT{0, 0, 120, 40};
    t.style = WS_CHILD | WS_VISIBLE;
    t.items = {{"EDIT", kPageEdit, RECT{4, 4, 80, 16}, WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER, text},
               {"BUTTON", kPageCheck, RECT{4, 20, 80, 30}, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX,
                "check"}};
    return t;
}

class Page : public CPropertyPage {
public:
    Page() : CPropertyPage(kPageTemplate) {}
    void DoDataExchange(CDataExchange* dx) override
    {
        ++exchanges;
        DDX_Control(dx, kPageEdit, edit);
    }
    CEdit edit;
    int exchanges = 0;
};

std::string pageText(HWND hwnd)
{
    char buffer[64] = {};
    GetWindowText(hwnd, buffer, sizeof buffer);
    return buffer;
}

TEST(PropertyPage, AChildPageBindsItsControlsAndIsNotEndedByReturnOrEscape)
{
    registerDialogTemplate(kPageTemplate, pageTemplate("page"));
    GuiTestWindow holder(WS_POPUP | WS_VISIBLE, 0, 0, 240, 120);
    CWnd* parent = CWnd::FromHandle(holder.hwnd());
    Page page;
    ASSERT_TRUE(page.Create(kPageTemplate, parent));
    EXPECT_EQ(GetParent(page.m_hWnd), holder.hwnd());
    EXPECT_EQ(page.exchanges, 1) << "OnInitDialog binds the controls";
    EXPECT_EQ(page.edit.m_hWnd, GetDlgItem(page.m_hWnd, kPageEdit));
    EXPECT_TRUE(page.IsKindOf(&classCDialog));
    EXPECT_TRUE(classCPropertyPage.IsDerivedFrom(&classCWnd));

    page.GotoDlgCtrl(&page.edit);
    EXPECT_EQ(GetFocus(), page.edit.m_hWnd);
    int start = -1, end = -1;
    page.edit.GetSel(start, end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 4) << "the text is selected";
    // Return and Escape are left to the windows around the page; Tab is the page's.
    for (WPARAM key : {static_cast<WPARAM>(VK_RETURN), static_cast<WPARAM>(VK_ESCAPE)}) {
        MSG down{page.edit.m_hWnd, WM_KEYDOWN, key, 0, 0};
        EXPECT_FALSE(page.PreTranslateMessage(&down)) << key;
    }
    MSG tab{page.edit.m_hWnd, WM_KEYDOWN, static_cast<WPARAM>(VK_TAB), 0, 0};
    EXPECT_TRUE(page.PreTranslateMessage(&tab));
    EXPECT_EQ(GetFocus(), GetDlgItem(page.m_hWnd, kPageCheck));
    // OK and Cancel do not end a page.
    SendMessage(page.m_hWnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    SendMessage(page.m_hWnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    EXPECT_TRUE(IsWindow(page.m_hWnd));

    EXPECT_EQ(page.IsDlgButtonChecked(kPageCheck), BST_UNCHECKED);
    page.CheckDlgButton(kPageCheck, BST_CHECKED);
    EXPECT_EQ(page.IsDlgButtonChecked(kPageCheck), BST_CHECKED);
    EXPECT_EQ(page.IsDlgButtonChecked(9999), 0u) << "no such control";
}

TEST(ExtensionLibrary, ItsTemplatesAreFoundWhileItsLibraryObjectIsInTheChain)
{
    constexpr UINT own = 4301, shared = 4302;
    AFX_EXTENSION_MODULE module;
    EXPECT_FALSE(AfxInitExtensionModule(module, nullptr));
    ASSERT_TRUE(AfxInitExtensionModule(module, GetModuleHandle(nullptr)));
    module.dialogTemplates[own] = pageTemplate("library");
    module.dialogTemplates[shared] = pageTemplate("library");
    registerDialogTemplate(shared, pageTemplate("program"));
    GuiTestWindow holder(WS_POPUP | WS_VISIBLE, 0, 0, 240, 120);

    CDialog before;
    SetLastError(0);
    EXPECT_FALSE(before.Create(own, CWnd::FromHandle(holder.hwnd())));
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
    EXPECT_FALSE(hasDialogTemplate(own));

    new CDynLinkLibrary(module);
    EXPECT_TRUE(hasDialogTemplate(own));
    CDialog fromLibrary, fromProgram;
    ASSERT_TRUE(fromLibrary.Create(own, CWnd::FromHandle(holder.hwnd())));
    EXPECT_EQ(pageText(GetDlgItem(fromLibrary.m_hWnd, kPageEdit)), "library");
    ASSERT_TRUE(fromProgram.Create(shared, CWnd::FromHandle(holder.hwnd())));
    EXPECT_EQ(pageText(GetDlgItem(fromProgram.m_hWnd, kPageEdit)), "program") << "the program's own come first";

    AfxTermExtensionModule(module);
    EXPECT_FALSE(module.bInitialized);
    EXPECT_FALSE(hasDialogTemplate(own));
}

TEST(EditStyles, ANumberBoxRefusesWhatIsNotDigitsTypedOrPasted)
{
    GuiTestWindow parent(WS_POPUP | WS_VISIBLE, 0, 0, 200, 60);
    const HWND edit = CreateWindowEx(0, "EDIT", "", WS_CHILD | WS_VISIBLE | ES_NUMBER, 0, 0, 150, 24,
                                     parent.hwnd(), nullptr, nullptr, nullptr);
    testsupport::InputDriver input;
    SetFocus(edit);
    input.type("1a2-3 ");
    EXPECT_EQ(pageText(edit), "123");
    QGuiApplication::clipboard()->setText("4.5");
    SendMessage(edit, WM_PASTE, 0, 0);
    EXPECT_EQ(pageText(edit), "123");
    QGuiApplication::clipboard()->setText("45");
    SendMessage(edit, WM_PASTE, 0, 0);
    EXPECT_EQ(pageText(edit), "12345");
    // The program itself may set any text.
    SetWindowText(edit, "x1");
    EXPECT_EQ(pageText(edit), "x1");
}

TEST(EditStyles, APasswordBoxEchoesStarsAndKeepsItsText)
{
    GuiTestWindow parent(WS_POPUP | WS_VISIBLE, 0, 0, 200, 60, CS_HREDRAW | CS_VREDRAW, colorBrush(COLOR_WINDOW));
    const auto edit = [&](const char* text, DWORD style, int y) {
        return CreateWindowEx(0, "EDIT", text, WS_CHILD | WS_VISIBLE | style, 0, y, 150, 24, parent.hwnd(),
                              nullptr, nullptr, nullptr);
    };
    const HWND secret = edit("abc", ES_PASSWORD, 0), stars = edit("***", 0, 30);
    EXPECT_EQ(pageText(secret), "abc");
    const QImage shot = testsupport::grabWindow(parent.hwnd());
    EXPECT_EQ(shot.copy(0, 0, 150, 24), shot.copy(0, 30, 150, 24)) << "drawn as the stars";
    (void)stars;
}

TEST(ButtonStyles, ACheckBoxWithLeftTextHasItsBoxAtTheRight)
{
    GuiTestWindow parent(WS_POPUP | WS_VISIBLE, 0, 0, 200, 60);
    const auto box = [&](DWORD style, int y) {
        return CreateWindowEx(0, "BUTTON", "", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX | style, 0, y, 150, 20,
                              parent.hwnd(), nullptr, nullptr, nullptr);
    };
    box(0, 0);
    box(BS_LEFTTEXT, 30);
    const QImage shot = testsupport::grabWindow(parent.hwnd());
    const COLORREF frame = GetSysColor(COLOR_WINDOWTEXT);
    // The frame's left side: at x 0 for the usual box, 13 from the right edge for BS_LEFTTEXT.
    EXPECT_EQ(testsupport::pixelAt(shot, 0, 10), frame);
    EXPECT_NE(testsupport::pixelAt(shot, 137, 10), frame);
    EXPECT_NE(testsupport::pixelAt(shot, 0, 40), frame);
    EXPECT_EQ(testsupport::pixelAt(shot, 137, 40), frame);
}

}  // namespace
