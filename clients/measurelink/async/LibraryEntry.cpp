#include "clients/measurelink/async/LibraryEntry.h"

#include <dlfcn.h>
#include <pthread.h>

#include <cctype>
#include <cstring>
#include <new>
#include <log4cplus/loggingmacros.h>

#include "clients/measurelink/core/MeasureLinkLogger.h"
#include "clients/measurelink/core/MetroOmbrelClient.h"
#include "platform/timekeep/Clock.h"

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

// The per-thread record of the threads that called the library: its
// destructor runs when such a thread ends. A key rather than a thread_local,
// which would keep the library loaded for as long as any such thread lives;
// the key goes at unload, so no thread ending later calls into the library.
pthread_key_t s_threadKey;
bool s_threadKeyMade = false;

void threadEnded(void*)
{
    LOG4CPLUS_TRACE(g_measureLinkLogger, "MeasureLink dll detached");
}

// `leaf` is `fileName` or one of its versioned names (libMeasureLink.so.1,
// libMeasureLink.so.1.1.0).
bool namesFile(const char* leaf, const char* fileName)
{
    const std::size_t length = std::strlen(fileName);
    if (std::strncmp(leaf, fileName, length) != 0) return false;
    const char* rest = leaf + length;
    while (*rest) {
        if (*rest != '.' || !std::isdigit(static_cast<unsigned char>(rest[1]))) return false;
        ++rest;
        while (std::isdigit(static_cast<unsigned char>(*rest))) ++rest;
    }
    return true;
}

win::HINSTANCE moduleNamed(const char* fileName, const void* anchor)
{
    Dl_info info;
    if (!::dladdr(anchor, &info) || !info.dli_fname) return nullptr;
    const char* slash = std::strrchr(info.dli_fname, '/');
    const char* leaf = slash ? slash + 1 : info.dli_fname;
    if (!namesFile(leaf, fileName)) return nullptr;
    // Already loaded: only the handle is taken, the count given back.
    void* handle = ::dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
    if (handle) ::dlclose(handle);
    return reinterpret_cast<win::HINSTANCE>(handle);
}

}  // namespace

void attachLibrary(const char* fileName, const void* anchor)
{
    MetroOmbrelClient::setModuleInstance(moduleNamed(fileName, anchor));
    s_threadKeyMade = ::pthread_key_create(&s_threadKey, &threadEnded) == 0;
    // The process clock, which the client thread waits on, goes after the
    // core at exit.
    (void)timekeep::Clock::instance();
    CoreOwner& o = owner();
    o.core = new (std::nothrow) MetroOmbrelClient();
    MetroOmbrelClient::setInstance(o.core);
    LOG4CPLUS_TRACE(g_measureLinkLogger, "MeasureLink dll attached");
}

void detachLibrary()
{
    CoreOwner& o = owner();
    MetroOmbrelClient::setInstance(nullptr);
    if (o.core && !o.core->stopThread()) {
        // Logged by the core; the thread may still run the core's code and
        // data, which stay as they are.
        LOG4CPLUS_ERROR(g_measureLinkLogger, "unload: the client core is left to its thread");
    } else {
        delete o.core;
    }
    o.core = nullptr;
    if (s_threadKeyMade) ::pthread_key_delete(s_threadKey);
    s_threadKeyMade = false;
}

MetroOmbrelClient* libraryCore()
{
    if (s_threadKeyMade && !::pthread_getspecific(s_threadKey))
        ::pthread_setspecific(s_threadKey, &s_threadKey);
    return MetroOmbrelClient::getInstance();
}

}  // namespace measurelink
