// The library's templates join the program's resources through
// InitPrefPagesDLL only.
#include <gtest/gtest.h>

#include "tools/prefpages/OmbrelSettPage.h"
#include "tools/prefpages/PrefPagesResources.h"
#include "tools/prefpages/tests/PrefPagesFixture.h"

using namespace prefpagestest;

TEST(PrefPagesLibrary, PagesAreCreatedOnlyOnceInitPrefPagesDllRan)
{
    AFX_EXTENSION_MODULE& module = prefpages::extensionModule();
    ASSERT_TRUE(module.bInitialized) << "initialised when the library was loaded";
    ASSERT_NE(module.hModule, nullptr);
    // As after an unload and a new load: the module without its CDynLinkLibrary.
    AfxTermExtensionModule(module);
    ASSERT_TRUE(AfxInitExtensionModule(module, win::GetModuleHandle("PrefPages.dll")));
    EXPECT_FALSE(afx::hasDialogTemplate(prefpages::IDD_OMBREL_SETT_PAGE));

    LanguageTree texts;
    SettingsWindow window(480, 380);
    {
        OmbrelSettPage page;
        win::SetLastError(0);
        EXPECT_FALSE(page.DoCreate(window.tab()));
        EXPECT_EQ(win::GetLastError(), win::ERROR_RESOURCE_NAME_NOT_FOUND);
        EXPECT_EQ(page.m_hWnd, nullptr);
    }
    InitPrefPagesDLL();
    EXPECT_TRUE(afx::hasDialogTemplate(prefpages::IDD_OMBREL_SETT_PAGE));
    OmbrelSettPage page;
    ASSERT_TRUE(page.DoCreate(window.tab()));
    EXPECT_EQ(win::GetParent(page.m_hWnd), window.tab()->m_hWnd);
    win::RECT r;
    win::GetClientRect(page.m_hWnd, &r);
    win::RECT units{0, 0, 309, 220};
    win::MapDialogRect(page.m_hWnd, &units);
    EXPECT_EQ(r.right, units.right);
    EXPECT_EQ(r.bottom, units.bottom);
}
