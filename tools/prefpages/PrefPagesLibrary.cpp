#include "tools/prefpages/PrefPagesLibrary.h"

#include <log4cplus/loggingmacros.h>

#include "platform/win/Module.h"
#include "tools/prefpages/PrefPagesLog.h"

namespace prefpages {

AFX_EXTENSION_MODULE& extensionModule()
{
    static AFX_EXTENSION_MODULE module;
    return module;
}

bool addDialogTemplate(win::UINT id, const afx::DialogTemplate& dialogTemplate)
{
    extensionModule().dialogTemplates[id] = dialogTemplate;
    return true;
}

namespace {

// Stands in for the library's entry point: the module is initialised when
// the library is loaded and terminated when it is unloaded.
struct LibraryEntry {
    LibraryEntry()
    {
        if (!AfxInitExtensionModule(extensionModule(), win::GetModuleHandle("PrefPages.dll")))
            LOG4CPLUS_ERROR(g_PrefPagesLogger, "the extension module cannot be initialised: the pages have no templates");
    }
    ~LibraryEntry() { AfxTermExtensionModule(extensionModule()); }
    LibraryEntry(const LibraryEntry&) = delete;
    LibraryEntry& operator=(const LibraryEntry&) = delete;
};

const LibraryEntry g_libraryEntry;

}  // namespace

}  // namespace prefpages

void InitPrefPagesDLL()
{
    AFX_EXTENSION_MODULE& module = prefpages::extensionModule();
    if (!module.bInitialized) {
        LOG4CPLUS_ERROR(g_PrefPagesLogger, "InitPrefPagesDLL: the extension module was not initialised");
        return;
    }
    new CDynLinkLibrary(module);  // deleted by AfxTermExtensionModule at unload
}
