/*
 * Loads libOperator.so at run time, when the environment variable TRACKER_OPERATOR_SCRIPT is set
 * and not empty, and passes its value to the library's entry function. The library is looked for
 * in the folder of this one first, then by the loader's own search. A library or entry that is not
 * found is logged and gives false.
 */
#include "platform/mfc/detail/OperatorHook.h"

#include <dlfcn.h>
#include <log4cplus/loggingmacros.h>

#include <cstdlib>
#include <mutex>
#include <string>

#include "platform/mfc/MfcLogger.h"

namespace mfc {
namespace detail {

namespace {

// The folder of this library, with its trailing '/'; empty when unknown.
std::string ownFolder()
{
    Dl_info info{};
    if (!::dladdr(reinterpret_cast<void*>(&startOperatorFromEnvironment), &info) || !info.dli_fname) return {};
    const std::string file = info.dli_fname;
    const std::size_t slash = file.rfind('/');
    return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

bool handOver(const std::string& script)
{
    const std::string beside = ownFolder() + "libOperator.so";
    void* library = ::dlopen(beside.c_str(), RTLD_NOW);
    if (!library) library = ::dlopen("libOperator.so", RTLD_NOW);
    if (!library) {
        // dlerror describes the latest failure, so the message is about the second dlopen.
        const char* why = ::dlerror();
        LOG4CPLUS_ERROR(mfc::logger(), "operator script " << script << ": " << (why ? why : "no libOperator.so"));
        return false;
    }
    using Entry = int (*)(const char*);
    const auto entry = reinterpret_cast<Entry>(::dlsym(library, "trackerOperatorRun"));
    if (!entry) {
        LOG4CPLUS_ERROR(mfc::logger(), "operator script " << script << ": libOperator.so has no entry");
        return false;
    }
    return entry(script.c_str()) != 0;
}

}  // namespace

bool startOperatorFromEnvironment()
{
    // The first call does the work; later ones return false even when a script was started.
    static std::once_flag once;
    bool started = false;
    std::call_once(once, [&started] {
        const char* script = std::getenv("TRACKER_OPERATOR_SCRIPT");
        if (script && *script) started = handOver(script);
    });
    return started;
}

}  // namespace detail
}  // namespace mfc
