#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetrics>

#include <algorithm>

#include "platform/mfc/Afx.h"
#include "platform/win/Module.h"
#include "platform/win/Registry.h"
#include "testing/GuiTestSupport.h"
#include "testing/TestSupport.h"

namespace {

TEST(AfxExtractSubString, SplitsAsTheSystemDoes)
{
    struct Case {
        const char* full;
        int index;
        char sep;
        BOOL found;
        const char* out;
    };
    const Case cases[] = {
        {"a\nb\nc", 0, '\n', TRUE, "a"},   {"a\nb\nc", 2, '\n', TRUE, "c"},
        {"a\nb\nc", 3, '\n', FALSE, ""},   {"a;;c", 1, ';', TRUE, ""},
        {"", 0, ';', TRUE, ""},            {"", 1, ';', FALSE, ""},
        {"x;", 1, ';', TRUE, ""},          {"a;b", -1, ';', FALSE, ""},
    };
    for (const Case& c : cases) {
        CString out("junk");
        EXPECT_EQ(AfxExtractSubString(out, c.full, c.index, c.sep), c.found) << c.full << " " << c.index;
        EXPECT_STREQ(out, c.out) << c.full << " " << c.index;
    }
}

TEST(AfxProfile, IntsAndStringsRoundTripThroughTheRegistryStore)
{
    testsupport::TempDir dir;
    win::setRegistryStoreRoot(dir.path.string());
    {
        CWinApp app("AfxTestApp");
        app.SetRegistryKey("TestCompany");
        EXPECT_EQ(app.GetProfileInt("Bars", "Width", 42), 42u);
        EXPECT_TRUE(app.WriteProfileInt("Bars", "Width", -7));
        EXPECT_TRUE(app.WriteProfileString("Bars", "Name", "left"));
        EXPECT_EQ(static_cast<int>(app.GetProfileInt("Bars", "Width", 0)), -7);
        EXPECT_EQ(app.GetProfileInt("Bars", "width", 0), static_cast<UINT>(-7));  // names ignore case
        EXPECT_EQ(app.GetProfileInt("Other", "Width", 5), 5u);
    }
    CWinApp again("AfxTestApp");  // a later run reads the file back
    again.SetRegistryKey("TestCompany");
    EXPECT_EQ(static_cast<int>(again.GetProfileInt("Bars", "Width", 0)), -7);
    EXPECT_STREQ(again.GetProfileString("Bars", "Name", "none"), "left");
    win::RegKey key;
    EXPECT_EQ(win::regOpenKey(win::RegKey::root(win::RegRoot::CurrentUser), "Software", win::RegAccess::Read, key),
              win::RegStatus::Ok);
    win::setRegistryStoreRoot("");
}

// Records every message its window gets through the object.
class RecordingWnd : public CWnd {
public:
    std::vector<UINT> seen;
    int reflectedCommands = 0;
    bool presubclassed = false;
    void PreSubclassWindow() override { presubclassed = true; }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        seen.push_back(message);
        return CWnd::WindowProc(message, wParam, lParam);
    }
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        if (message == WM_REFLECT_BASE + WM_COMMAND) {
            ++reflectedCommands;
            *result = 0;
            return TRUE;
        }
        return CWnd::OnWndMsg(message, wParam, lParam, result);
    }
};

class ParentWnd : public CWnd {
public:
    int commands = 0;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        if (CWnd::OnCommand(wParam, lParam)) return TRUE;
        ++commands;
        return TRUE;
    }
};

TEST(AfxWindows, SubclassingSeesEveryMessageAndReflectsNotificationsToTheChild)
{
    ParentWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0, nullptr, colorBrush(COLOR_WINDOW)), "Parent",
                                WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200, nullptr, nullptr));
    EXPECT_EQ(CWnd::FromHandle(parent.m_hWnd), &parent);
    const HWND button = CreateWindowEx(0, "BUTTON", "Go", WS_CHILD | WS_VISIBLE, 5, 5, 80, 24, parent.m_hWnd,
                                       idToMenu(77), nullptr, nullptr);
    ASSERT_TRUE(button);
    CWnd* temp = CWnd::FromHandle(button);
    EXPECT_EQ(CWnd::FromHandlePermanent(button), nullptr);
    EXPECT_EQ(temp->m_hWnd, button);

    RecordingWnd child;
    ASSERT_TRUE(child.SubclassDlgItem(77, &parent));
    EXPECT_TRUE(child.presubclassed);
    // A window the object creates is offered to it before its messages too.
    RecordingWnd created;
    ASSERT_TRUE(created.CreateEx(0, "BUTTON", "Made", WS_CHILD | WS_VISIBLE, 90, 5, 80, 24, parent.m_hWnd,
                                 idToMenu(78)));
    EXPECT_TRUE(created.presubclassed);
    EXPECT_EQ(CWnd::FromHandle(button), &child);
    SendMessage(button, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("Again"));
    SendMessage(button, WM_USER + 5, 0, 0);
    PostMessage(button, WM_USER + 6, 0, 0);
    testsupport::settleGui();
    ASSERT_GE(child.seen.size(), 3u);
    EXPECT_NE(std::find(child.seen.begin(), child.seen.end(), WM_SETTEXT), child.seen.end());
    EXPECT_NE(std::find(child.seen.begin(), child.seen.end(), WM_USER + 5), child.seen.end());
    EXPECT_NE(std::find(child.seen.begin(), child.seen.end(), WM_USER + 6), child.seen.end());
    CString text;
    child.GetWindowText(text);
    EXPECT_STREQ(text, "Again");  // the button's own procedure still runs

    SendMessage(button, BM_CLICK, 0, 0);
    testsupport::settleGui();
    EXPECT_EQ(child.reflectedCommands, 1);
    EXPECT_EQ(parent.commands, 0);  // taken by the child

    EXPECT_EQ(child.UnsubclassWindow(), button);
    SendMessage(button, BM_CLICK, 0, 0);
    testsupport::settleGui();
    EXPECT_EQ(child.reflectedCommands, 1);
    EXPECT_EQ(parent.commands, 1);  // no object: the parent handles it
    EXPECT_EQ(CWnd::GetSafeOwner(CWnd::FromHandle(button)), &parent);
    CWnd* none = nullptr;
    EXPECT_EQ(CWnd::safeHwnd(none), nullptr);
}

constexpr UINT kTestDialog = 4100;

class TestDialog : public CDialog {
public:
    TestDialog() : CDialog(kTestDialog) {}
    bool initialised = false;
    bool clickOk = false;
    BOOL OnInitDialog() override
    {
        initialised = true;
        if (clickOk) ::PostMessage(::GetDlgItem(m_hWnd, IDOK), BM_CLICK, 0, 0);
        return TRUE;
    }
};

void registerTestDialog()
{
    DialogTemplate t;
    t.caption = "Settings";
    t.rect = RECT{0, 0, 160, 80};
    t.items.push_back({"EDIT", 1001, RECT{8, 8, 108, 22}, WS_CHILD | WS_VISIBLE | WS_BORDER, "text"});
    t.items.push_back({"BUTTON", IDOK, RECT{8, 50, 58, 64}, WS_CHILD | WS_VISIBLE, "OK"});
    t.items.push_back({"BUTTON", IDCANCEL, RECT{68, 50, 118, 64}, WS_CHILD | WS_VISIBLE, "Cancel"});
    registerDialogTemplate(kTestDialog, t);
}

TEST(AfxDialog, ModelessFromTemplateCreatesItsControlsWithTheirIds)
{
    registerTestDialog();
    TestDialog dialog;
    ASSERT_TRUE(dialog.Create(kTestDialog));
    EXPECT_TRUE(dialog.initialised);
    const HWND edit = GetDlgItem(dialog.m_hWnd, 1001);
    ASSERT_TRUE(edit);
    char buffer[16] = {};
    GetWindowText(edit, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "text");
    RECT r;
    GetWindowRect(edit, &r);
    POINT origin{0, 0};
    ClientToScreen(dialog.m_hWnd, &origin);
    EXPECT_EQ(r.left - origin.x, 12);   // 8 dialog units * 6 / 4
    EXPECT_EQ(r.right - r.left, 150);  // 100 units
    EXPECT_EQ(r.top - origin.y, 13);   // 8 units * 13 / 8
    RECT client;
    GetClientRect(dialog.m_hWnd, &client);
    EXPECT_EQ(client.right, 240);  // 160 units: the template gives the client area
    EXPECT_EQ(client.bottom, 130);
    EXPECT_TRUE(GetDlgItem(dialog.m_hWnd, IDOK));
    EXPECT_TRUE(GetDlgItem(dialog.m_hWnd, IDCANCEL));
    dialog.ShowWindow(SW_SHOW);
    testsupport::saveScreenshot(testsupport::grabWindow(dialog.m_hWnd));

    TestDialog unknown;
    EXPECT_FALSE(unknown.Create(999));
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
}

// The window given as parent owns a modeless dialog; without one (as a
// program's first windows are made) the dialog belongs to no window.
TEST(AfxDialog, AModelessDialogIsOwnedByItsParentOrByNoWindow)
{
    registerTestDialog();
    testsupport::HandlerWindow owner(100, 100);
    TestDialog owned;
    ASSERT_TRUE(owned.Create(kTestDialog, CWnd::FromHandle(owner.hwnd())));
    EXPECT_EQ(GetWindow(owned.m_hWnd, GW_OWNER), owner.hwnd());
    TestDialog alone;
    ASSERT_TRUE(alone.Create(kTestDialog, nullptr));
    EXPECT_TRUE(alone.initialised);
    EXPECT_EQ(GetWindow(alone.m_hWnd, GW_OWNER), nullptr);
}

// DialogBoxParam runs a template's dialog modally with a procedure that sees
// the messages first and gets its parameter at WM_INITDIALOG.
TEST(AfxDialog, DialogBoxRunsItsProcedureUntilEndDialog)
{
    registerTestDialog();
    static std::vector<UINT> seen;
    static LPARAM initParam = 0;
    seen.clear();
    const auto proc = [](HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) -> INT_PTR {
        seen.push_back(message);
        if (message == WM_INITDIALOG) {
            initParam = lParam;
            ::PostMessage(::GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
            return TRUE;
        }
        if (message == WM_COMMAND && LOWORD(wParam) == IDOK) {
            ::EndDialog(dialog, 42);
            return TRUE;
        }
        return FALSE;
    };
    testsupport::HandlerWindow owner(100, 100);
    EXPECT_EQ(DialogBoxParam(nullptr, MAKEINTRESOURCE(kTestDialog), owner.hwnd(), proc, 77), 42);
    EXPECT_EQ(initParam, 77);
    EXPECT_NE(std::find(seen.begin(), seen.end(), static_cast<UINT>(WM_INITDIALOG)), seen.end());
    EXPECT_TRUE(IsWindowEnabled(owner.hwnd()));
    EXPECT_EQ(DialogBox(nullptr, MAKEINTRESOURCE(999), owner.hwnd(), proc), -1);
    EXPECT_EQ(DialogBox(nullptr, MAKEINTRESOURCE(kTestDialog), owner.hwnd(), nullptr), -1);
}

// A top-level window gets its class's menu resource, which goes with it.
TEST(GuiMenus, ClassMenuComesFromItsResourceAndGoesWithTheWindow)
{
    registerMenuResource(4201, {{"&File", 0, {{"&Open", 11, {}}, {"E&xit", 12, {}}}}, {"&Help", 0, {{"&About", 13, {}}}}});
    EXPECT_EQ(LoadMenu(nullptr, MAKEINTRESOURCE(4202)), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
    WNDCLASSEX cls;
    cls.lpfnWndProc = &DefWindowProc;
    cls.lpszMenuName = MAKEINTRESOURCE(4201);
    cls.lpszClassName = "MenuWindowClass";
    ASSERT_TRUE(RegisterClassEx(&cls));
    const HWND hwnd = CreateWindowEx(0, "MenuWindowClass", "menu", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr,
                                     nullptr, nullptr, nullptr);
    const HMENU menu = GetMenu(hwnd);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(GetMenuItemCount(menu), 2);
    char text[32];
    EXPECT_EQ(GetMenuString(menu, 1, text, sizeof text, MF_BYPOSITION), 5);
    EXPECT_STREQ(text, "&Help");
    const HMENU file = GetSubMenu(menu, 0);
    EXPECT_EQ(GetMenuItemID(file, 1), 12u);
    EXPECT_EQ(GetMenuItemID(menu, 0), 0xFFFFFFFFu);  // a popup
    EXPECT_EQ(GetSubMenu(file, 0), nullptr);
    EXPECT_EQ(GetMenuString(file, 11, text, sizeof text, MF_BYCOMMAND), 5);
    EXPECT_STREQ(text, "&Open");
    RECT client;
    GetClientRect(hwnd, &client);
    DestroyWindow(hwnd);
    EXPECT_EQ(GetMenuItemCount(menu), -1);
    EXPECT_EQ(GetMenuItemCount(file), -1);
    UnregisterClass("MenuWindowClass", nullptr);
}

TEST(AfxDialog, TemplateFontGoesToTheDialogAndItsControls)
{
    registerTestDialog();
    TestDialog plain;
    ASSERT_TRUE(plain.Create(kTestDialog));
    EXPECT_EQ(SendMessage(plain.m_hWnd, WM_GETFONT, 0, 0), 0);

    DialogTemplate t;
    t.caption = "Font";
    t.rect = RECT{0, 0, 100, 40};
    t.fontFace = "MS Shell Dlg";
    t.pointSize = 8;
    t.items.push_back({"STATIC", 1002, RECT{4, 4, 96, 12}, WS_CHILD | WS_VISIBLE, "temperature"});
    t.items.push_back({"BUTTON", IDOK, RECT{4, 20, 54, 34}, WS_CHILD | WS_VISIBLE, "OK"});
    registerDialogTemplate(kTestDialog + 1, t);
    HFONT font = nullptr;
    {
        TestDialog dialog;
        ASSERT_TRUE(dialog.Create(kTestDialog + 1));
        font = reinterpret_cast<HFONT>(SendMessage(dialog.m_hWnd, WM_GETFONT, 0, 0));
        ASSERT_TRUE(font);
        EXPECT_EQ(SendDlgItemMessage(dialog.m_hWnd, 1002, WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(font));
        EXPECT_EQ(SendDlgItemMessage(dialog.m_hWnd, IDOK, WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(font));
        LOGFONT lf;
        ASSERT_TRUE(GetObject(font, sizeof lf, &lf));
        EXPECT_STREQ(lf.lfFaceName, "MS Shell Dlg");
        EXPECT_EQ(lf.lfHeight, -11);  // 8 points at 96 dpi
        // Drawn in the condensed face, as narrow as the layouts made for it need.
        QFont condensed("DejaVu Sans Condensed");
        condensed.setPixelSize(11);
        condensed.setStyleStrategy(QFont::NoAntialias);
        const HDC dc = GetDC(dialog.m_hWnd);
        const HGDIOBJ old = SelectObject(dc, font);
        SIZE extent;
        ASSERT_TRUE(GetTextExtentPoint32(dc, "temperature", 11, &extent));
        SelectObject(dc, old);
        ReleaseDC(dialog.m_hWnd, dc);
        EXPECT_EQ(extent.cx, QFontMetrics(condensed).horizontalAdvance("temperature"));
        dialog.ShowWindow(SW_SHOW);
        testsupport::saveScreenshot(testsupport::grabWindow(dialog.m_hWnd));
    }
    LOGFONT gone;
    EXPECT_EQ(GetObject(font, sizeof gone, &gone), 0);  // the dialog deleted its font
}

TEST(AfxDialog, DoModalEndsThroughItsOkButton)
{
    registerTestDialog();
    TestDialog dialog;
    dialog.clickOk = true;
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_FALSE(dialog.m_hWnd);  // destroyed and detached
}

// An edit control that keeps Return for itself, as an in-place editor does.
class ReturnKeepingEdit : public CWnd {
public:
    int returns = 0;
    BOOL PreTranslateMessage(MSG* msg) override
    {
        if (msg->message != WM_KEYDOWN || msg->wParam != VK_RETURN) return FALSE;
        ++returns;
        return TRUE;
    }
};

class ReturnDialog : public TestDialog {
public:
    ReturnKeepingEdit edit;
    BOOL OnInitDialog() override
    {
        edit.SubclassDlgItem(1001, this);
        ::PostMessage(edit.m_hWnd, WM_KEYDOWN, VK_RETURN, 0);
        ::PostMessage(::GetDlgItem(m_hWnd, IDCANCEL), BM_CLICK, 0, 0);
        return TRUE;
    }
};

TEST(AfxDialog, ModalLoopOffersKeysToTheControlsBeforeTheDialog)
{
    registerTestDialog();
    ReturnDialog dialog;
    // Return would end the dialog with IDOK had the dialog seen it first.
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(dialog.edit.returns, 1);
}

class OwnerDrawButton : public CButton {
public:
    int draws = 0;
    void DrawItem(DRAWITEMSTRUCT* item) override
    {
        ++draws;
        CDC* dc = CDC::FromHandle(item->hDC);
        dc->FillSolidRect(&item->rcItem, RGB(200, 0, 0));
    }
};

TEST(AfxButton, OwnerDrawnButtonDrawsItselfThroughReflection)
{
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0, nullptr, colorBrush(COLOR_WINDOW)), "Owner",
                                WS_POPUP | WS_VISIBLE, 0, 0, 120, 80, nullptr, nullptr));
    OwnerDrawButton button;
    ASSERT_TRUE(button.Create("B", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(10, 10, 60, 40), &parent, 5));
    const QImage image = testsupport::grabWindow(parent.m_hWnd);
    testsupport::saveScreenshot(image);
    EXPECT_GE(button.draws, 1);
    EXPECT_EQ(testsupport::pixelAt(image, 30, 20), RGB(200, 0, 0));
}

// Bitmaps are found by module and id; CBitmap::LoadBitmap takes the
// program's before a library's, and a bitmap goes with its registration.
TEST(AfxBitmap, LoadBitmapFindsTheRegisteredBitmapByModuleAndId)
{
    static char libraryTag;
    const auto library = reinterpret_cast<HINSTANCE>(&libraryTag);
    const DWORD red[2 * 3] = {0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000, 0x0000FF};
    const DWORD green[1] = {0x00FF00};
    const auto pixelOf = [](HBITMAP bitmap, int x, int y) {
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, bitmap);
        const COLORREF p = GetPixel(dc, x, y);
        SelectObject(dc, old);
        DeleteDC(dc);
        return p;
    };
    {
        ::win::BitmapResourceRegistration inLibrary(library, 4711, 2, 3, red);
        HBITMAP b = ::win::LoadBitmap(library, MAKEINTRESOURCE(4711));
        ASSERT_NE(b, nullptr);
        BITMAP bm{};
        GetObject(b, sizeof bm, &bm);
        EXPECT_EQ(bm.bmWidth, 2);
        EXPECT_EQ(bm.bmHeight, 3);
        EXPECT_EQ(pixelOf(b, 0, 0), RGB(255, 0, 0));
        EXPECT_EQ(pixelOf(b, 1, 2), RGB(0, 0, 255));
        DeleteObject(b);

        SetLastError(0);
        EXPECT_EQ(::win::LoadBitmap(library, MAKEINTRESOURCE(4712)), nullptr);
        EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
        EXPECT_EQ(::win::LoadBitmap(AfxGetInstanceHandle(), MAKEINTRESOURCE(4711)), nullptr);
        EXPECT_EQ(::win::LoadBitmap(library, "NAMED"), nullptr);

        CBitmap fromLibrary;
        ASSERT_TRUE(fromLibrary.LoadBitmap(4711));
        EXPECT_EQ(pixelOf(fromLibrary, 0, 0), RGB(255, 0, 0));
        {
            ::win::BitmapResourceRegistration inProgram(AfxGetInstanceHandle(), 4711, 1, 1, green);
            CBitmap fromProgram;
            ASSERT_TRUE(fromProgram.LoadBitmap(4711));
            EXPECT_EQ(pixelOf(fromProgram, 0, 0), RGB(0, 255, 0));
        }
        CBitmap again;
        ASSERT_TRUE(again.LoadBitmap(4711));
        EXPECT_EQ(pixelOf(again, 0, 0), RGB(255, 0, 0));
    }
    EXPECT_EQ(::win::LoadBitmap(library, MAKEINTRESOURCE(4711)), nullptr);
    CBitmap none;
    SetLastError(0);
    EXPECT_FALSE(none.LoadBitmap(4711));
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
}

}  // namespace

// A message box of the application is captioned with the application's
// title: its name, else (an application made without one, as the operator's
// program is) its program's file name; a window's box with a caption of
// its own keeps it.
TEST(AfxMessageBoxes, TheApplicationsBoxesCarryItsTitle)
{
    std::vector<std::string> captions;
    mfc::setMessageBoxResponder([&](const mfc::MessageBoxRequest& r) {
        captions.push_back(r.caption);
        return IDOK;
    });
    win::setModuleFileNameForTesting("/opt/tracker/bin/Korvo");
    {
        afx::CWinApp nameless(nullptr);
        afx::AfxMessageBox("no name");
        afx::CWnd wnd;
        wnd.MessageBox("a window's");
        wnd.MessageBox("its own", "Tips");
    }
    win::setModuleFileNameForTesting("/opt/tracker/bin/Probe.exe");
    {
        afx::CWinApp nameless(nullptr);
        afx::AfxMessageBox("extension");
    }
    {
        afx::CWinApp named("Named");
        afx::AfxMessageBox("named");
    }
    win::setModuleFileNameForTesting("");
    mfc::setMessageBoxResponder({});
    EXPECT_EQ(captions, (std::vector<std::string>{"Korvo", "Korvo", "Tips", "Probe", "Named"}));
}
