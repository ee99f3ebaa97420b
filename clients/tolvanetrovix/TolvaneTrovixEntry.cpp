// The plug-in library's entry: its own client core, made by the library
// frame of the client libraries, then the process attach (the COM module, the
// plug-in's logging) and its detach; its exports as an in-process COM server.
//
// The file name given to the frame is not the plug-in's, so the module
// instance stays empty and the core's windows are registered for the process.

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include "clients/measurelink/async/LibraryEntry.h"
#include "clients/tolvanetrovix/CTolvaneTrovixPlugin.h"
#include "clients/tolvanetrovix/TolvaneTrovixLib.h"
#include "clients/tolvanetrovix/TolvaneTrovixLog.h"
#include "clients/tolvanetrovix/TvpLogger.h"
#include "platform/win/Module.h"
#include "platform/win/Version.h"

namespace {

constexpr const char* kFileName = "libTolvaneTrovix.so";
constexpr win::DWORD kMaxPath = 1024;

win::VersionResource versionBlock()
{
    win::VersionResource v;
    const win::WORD file[4] = {1, 0, 0, 1};
    const win::WORD product[4] = {1, 1, 0, 12};
    std::copy(file, file + 4, v.fileVersion);
    std::copy(product, product + 4, v.productVersion);
    v.translations = {{0x0409, 1200}};
    v.stringTables["040904b0"] = {
        {"FileDescription", "TolvaneTrovix Module"},
        {"FileVersion", "1, 0, 0, 1"},
        {"InternalName", "TolvaneTrovix"},
        {"OriginalFilename", "TolvaneTrovix.DLL"},
        {"ProductName", "TolvaneTrovix Module"},
        {"ProductVersion", "1, 1, 0, 12"},
    };
    return v;
}

const win::VersionResourceRegistration versionResource(kFileName, versionBlock());
const com::EmbeddedTypeLib typeLibrary(&typeLibrary, 1, tvp::typeLibrary());

// The plug-in file's full path; empty when the module is not found or the
// path does not fit.
std::string modulePath()
{
    const win::HMODULE module = win::GetModuleHandle("TolvaneTrovix.dll");
    if (!module) return {};
    char path[kMaxPath];
    const win::DWORD n = win::GetModuleFileName(module, path, kMaxPath);
    if (n == 0 || n >= kMaxPath) return {};
    return std::string(path, n);
}

// The process detach. Made at the end of the attach, after the loggers, the
// COM module and the client core, it goes before them, at dlclose and at
// exit alike (a destructor function would run at exit after the loggers are
// gone).
struct Detach {
    ~Detach()
    {
        LOG4CPLUS_TRACE(tvp::logger(), "TolvaneTrovix dll detached");
        tvp::pluginModule().term();
    }
};

__attribute__((constructor)) void tolvaneTrovixLoaded()
{
    (void)tvp::pluginModule();
    measurelink::attachLibrary("libMeasureLink.so", reinterpret_cast<const void*>(&tolvaneTrovixLoaded));
    tvp::setUpLogging(tvp::logFilesBeside(modulePath()));
    (void)tvp::logger();
    static Detach detach;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv)
{
    return tvp::pluginModule().getClassObject(clsid, riid, ppv);
}

__attribute__((visibility("default"))) HRESULT DllCanUnloadNow()
{
    return tvp::pluginModule().lockCount().count() == 0 ? S_OK : S_FALSE;
}

__attribute__((visibility("default"))) HRESULT DllRegisterServer()
{
    const std::string path = modulePath();
    if (path.empty()) return SELFREG_E_CLASS;
    return tvp::registerServer(path);
}

__attribute__((visibility("default"))) HRESULT DllUnregisterServer() { return tvp::unregisterServer(); }

}
