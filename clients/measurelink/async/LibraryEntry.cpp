#include "clients/measurelink/async/LibraryEntry.h"

#include <dlfcn.h>

#include <cstring>
#include <new>
#include <log4cplus/loggingmacros.h>

#include "clients/measurelink/core/MeasureLinkLogger.h"
#include "clients/measurelink/core/MetroOmbrelClient.h"

namespace measurelink {

namespace {

// Owns the core from the load on. Its destructor is the unload: registered
// after the library's loggers were made, it runs before they go, at exit and
// at dlclose alike.
struct CoreOwner {
    MetroOmbrelClient* core = nullptr;
    ~CoreOwner() { measurelink::detachLibrary(); }
};

CoreOwner& owner()
{
    static CoreOwner instance;
    return instance;
}

win::HINSTANCE moduleNamed(const char* fileName, const void* anchor)
{
    Dl_info info;
    if (!::dladdr(anchor, &info) || !info.dli_fname) return nullptr;
    const char* slash = std::strrchr(info.dli_fname, '/');
    const char* leaf = slash ? slash + 1 : info.dli_fname;
    if (std::strcmp(leaf, fileName) != 0) return nullptr;
    // Already loaded: only the handle is taken, the count given back.
    void* handle = ::dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
    if (handle) ::dlclose(handle);
    return reinterpret_cast<win::HINSTANCE>(handle);
}

}  // namespace

void attachLibrary(const char* fileName, const void* anchor)
{
    MetroOmbrelClient::setModuleInstance(moduleNamed(fileName, anchor));
    CoreOwner& o = owner();
    o.core = new (std::nothrow) MetroOmbrelClient();
    MetroOmbrelClient::setInstance(o.core);
    LOG4CPLUS_TRACE(g_measureLinkLogger, "MeasureLink dll attached");
}

void detachLibrary()
{
    CoreOwner& o = owner();
    MetroOmbrelClient::setInstance(nullptr);
    delete o.core;
    o.core = nullptr;
}

}  // namespace measurelink
