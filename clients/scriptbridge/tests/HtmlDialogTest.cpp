// The HTML dialog routine against a stand-in of the system's HTML library
// registered in the module table.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "clients/scriptbridge/HtmlDialog.h"
#include "platform/com/OcIdl.h"
#include "platform/mfc/HtmlDialog.h"
#include "platform/mfc/Windows.h"
#include "testing/GuiTestSupport.h"
#include "testing/TestSupport.h"
#include "platform/com/UrlMon.h"
#include "platform/win/Module.h"

namespace {

struct Shown {
    win::HWND parent = nullptr;
    std::string url;
    std::u16string features;
    VARIANT* arguments = nullptr;
    VARIANT* result = nullptr;
};
std::vector<Shown> g_shown;

HRESULT fakeShowHTMLDialog(win::HWND parent, IMoniker* moniker, VARIANT* in, LPOLESTR features, VARIANT* out)
{
    Shown s;
    s.parent = parent;
    LPOLESTR name = nullptr;
    if (SUCCEEDED(moniker->GetDisplayName(nullptr, nullptr, &name))) {
        s.url = com::toUtf8(name);
        CoTaskMemFree(name);
    }
    s.features = features ? features : u"<null>";
    s.arguments = in;
    s.result = out;
    g_shown.push_back(s);
    return S_FALSE;  // told apart from a plain S_OK
}

void fakeOther() {}

}  // namespace

TEST(HtmlDialog, FeaturesGetTheHelpSwitchUnlessTheyHaveOne)
{
    const win::SystemFunction show("MSHTML", "ShowHTMLDialog", reinterpret_cast<win::FARPROC>(&fakeShowHTMLDialog));
    struct Case {
        const char16_t* given;
        std::u16string passed;
    };
    const win::HWND owner = reinterpret_cast<win::HWND>(0x1234);
    VARIANT args, result;
    VariantInit(&args);
    VariantInit(&result);
    for (const Case& c : {Case{nullptr, u"help:off;"}, Case{u"dialogWidth:10", u"dialogWidth:10help:off;"},
                          Case{u"help:yes;dialogWidth:10", u"help:yes;dialogWidth:10"},
                          Case{u"", u"help:off;"}}) {
        g_shown.clear();
        EXPECT_EQ(S_FALSE, scriptbridge::ShowHTMLDialog(owner, u"/opt/scripts/page.htm", &args, c.given, &result));
        ASSERT_EQ(1u, g_shown.size());
        EXPECT_EQ(c.passed, g_shown[0].features);
        EXPECT_EQ(owner, g_shown[0].parent);
        EXPECT_EQ("file:///opt/scripts/page.htm", g_shown[0].url);
        EXPECT_EQ(&args, g_shown[0].arguments);
        EXPECT_EQ(&result, g_shown[0].result);
    }
    g_shown.clear();
    EXPECT_EQ(S_FALSE, scriptbridge::ShowHTMLDialog(nullptr, u"http://localhost/a.htm", nullptr, nullptr, nullptr));
    EXPECT_EQ("http://localhost/a.htm", g_shown.at(0).url);

    // A URL that is no moniker: its code, and the library is freed.
    g_shown.clear();
    EXPECT_EQ(MK_E_SYNTAX, scriptbridge::ShowHTMLDialog(nullptr, u"pages/relative.htm", nullptr, nullptr, nullptr));
    EXPECT_EQ(E_INVALIDARG, scriptbridge::ShowHTMLDialog(nullptr, u"", nullptr, nullptr, nullptr));
    EXPECT_TRUE(g_shown.empty());
    const win::HMODULE lib = win::LoadLibrary("mshtml");
    ASSERT_NE(nullptr, lib);
    EXPECT_EQ(1, win::loadCountForTesting(lib));  // only this load: the routine freed each of its own
    win::FreeLibrary(lib);
}

TEST(HtmlDialog, AMissingLibraryOrExportGivesTheLastErrorAsResult)
{
    // No "MSHTML" in the table: ERROR_MOD_NOT_FOUND (126).
    {
        const win::SystemModuleRemovedForTesting removed("MSHTML");
        EXPECT_EQ(static_cast<HRESULT>(0x8007007E),
                  scriptbridge::ShowHTMLDialog(nullptr, u"/page.htm", nullptr, nullptr, nullptr));
    }
    // The library without the export: ERROR_PROC_NOT_FOUND (127), the library freed.
    const win::SystemFunction other("MSHTML", "SomethingElse", reinterpret_cast<win::FARPROC>(&fakeOther));
    const win::SystemFunction hidden("MSHTML", "ShowHTMLDialog", nullptr);
    EXPECT_EQ(static_cast<HRESULT>(0x8007007F),
              scriptbridge::ShowHTMLDialog(nullptr, u"/page.htm", nullptr, nullptr, nullptr));
    const win::HMODULE lib = win::LoadLibrary("MSHTML.DLL");
    ASSERT_NE(nullptr, lib);
    EXPECT_EQ(1, win::loadCountForTesting(lib));
    win::FreeLibrary(lib);
}

TEST(UrlMoniker, PathsBecomeFileUrlsAndUrlsStayAsGiven)
{
    struct Case {
        const char16_t* given;
        HRESULT hr;
        const char* display;
    };
    for (const Case& c : {Case{u"/a b/c.htm", S_OK, "file:///a b/c.htm"}, Case{u"file:///x.htm", S_OK, "file:///x.htm"},
                          Case{u"res://mod/page", S_OK, "res://mod/page"}, Case{u"C:\\page.htm", MK_E_SYNTAX, ""},
                          Case{u"page.htm", MK_E_SYNTAX, ""}, Case{u"/bad\npath", MK_E_SYNTAX, ""},
                          Case{nullptr, E_INVALIDARG, ""}}) {
        IMoniker* m = reinterpret_cast<IMoniker*>(&g_shown);
        EXPECT_EQ(c.hr, CreateURLMoniker(nullptr, c.given, &m));
        if (c.hr != S_OK) {
            EXPECT_EQ(nullptr, m);
            continue;
        }
        LPOLESTR name = nullptr;
        ASSERT_EQ(S_OK, m->GetDisplayName(nullptr, nullptr, &name));
        EXPECT_EQ(c.display, com::toUtf8(name));
        CoTaskMemFree(name);
        EXPECT_EQ(0u, m->Release());
    }
}

// The routine against the GUI layer's own HTML dialog: the page is shown as
// a modal view titled by the page; the hook sees what it was given and
// closes it; the result stays empty.
TEST(HtmlDialog, TheGuiLayersViewShowsThePageModally)
{
    testsupport::TempDir dir;
    const std::string page = (dir.path / "ask.htm").string();
    std::ofstream(page) << "<html><head><title>Probe check</title></head><body><h1>Check the probe</h1>"
                           "<p>Turn the head to <b>A0 B90</b>.</p></body></html>";
    std::vector<mfc::HtmlDialogRequest> seen;
    mfc::setHtmlDialogHook([&](const mfc::HtmlDialogRequest& r) {
        seen.push_back(r);
        testsupport::saveScreenshot(testsupport::grabWindow(r.view), "HtmlView");
        win::EndDialog(r.view, 0);
    });
    VARIANT args, result;
    VariantInit(&args);
    args.vt = VT_I4;
    args.lVal = 3;
    result.vt = VT_I4;
    const std::u16string url = com::toUtf16(page);
    EXPECT_EQ(S_OK, scriptbridge::ShowHTMLDialog(nullptr, url.c_str(), &args, u"dialogWidth:360;dialogHeight:200",
                                                 &result));
    mfc::setHtmlDialogHook({});
    ASSERT_EQ(1u, seen.size());
    EXPECT_EQ("file://" + page, seen[0].url);
    EXPECT_EQ("dialogWidth:360;dialogHeight:200help:off;", seen[0].features);
    EXPECT_EQ("Probe check", seen[0].title);
    EXPECT_EQ(&args, seen[0].arguments);
    EXPECT_EQ(VT_EMPTY, result.vt);
    const std::u16string missing = com::toUtf16((dir.path / "none.htm").string());
    EXPECT_EQ(static_cast<HRESULT>(0x80070002),
              scriptbridge::ShowHTMLDialog(nullptr, missing.c_str(), nullptr, nullptr, nullptr));
    EXPECT_EQ(1u, seen.size());
}
