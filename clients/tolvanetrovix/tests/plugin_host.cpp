// A host program that knows the plug-in only by its ProgID.
//
//   tolvane-host <library>          registers the library in the registry store
//       of the environment, creates the plug-in by ProgID, loads it, connects,
//       probes, and prints every point it received, one a line: "slot17 x y z
//       dx dy dz" for the probe positions, "sink x y z dx dy dz" for the
//       recorded points (host units of 1/25.4 per mm); then ends, unloads,
//       unregisters. It checks the library's 64-bit version text first. Exit
//       status 0 when every step did.
//   tolvane-host --load <library>   loads the library and logs one line on
//       "TVP" at each level from TRACE to FATAL, one on "Other" at INFO, then
//       a message of 70000 characters on "Other" at INFO.
//   tolvane-host --connect-exit <library> [--until-lost]   registers the
//       library, creates the plug-in by ProgID, loads it and connects, prints
//       "connected" (then, with --until-lost, waits until the plug-in tells
//       of the lost connection and prints "lost"), and exits with status 0
//       with the plug-in connected and loaded: nothing disconnected,
//       released or unloaded first.
//
// Links Com and Win and the fake host objects, none of the plug-in's units.

#include <dlfcn.h>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "clients/tolvanetrovix/HostInterfaces.h"
#include "clients/tolvanetrovix/tests/FakeHost.h"
#include "platform/com/OcIdl.h"
#include "platform/win/Window.h"

namespace {

using HResultFn = HRESULT (*)();

int fail(const std::string& what, HRESULT hr = S_OK)
{
    std::fprintf(stderr, "tolvane-host: %s (0x%08X)\n", what.c_str(), static_cast<unsigned>(hr));
    return 1;
}

int logLines(const char* library)
{
    if (!::dlopen(library, RTLD_NOW)) return fail(std::string("cannot load: ") + ::dlerror());
    log4cplus::Logger tvp = log4cplus::Logger::getInstance("TVP");
    log4cplus::Logger other = log4cplus::Logger::getInstance("Other");
    LOG4CPLUS_TRACE(tvp, "line at TRACE");
    LOG4CPLUS_DEBUG(tvp, "line at DEBUG");
    LOG4CPLUS_INFO(tvp, "line at INFO");
    LOG4CPLUS_WARN(tvp, "line at WARN");
    LOG4CPLUS_ERROR(tvp, "line at ERROR");
    LOG4CPLUS_FATAL(tvp, "line at FATAL");
    LOG4CPLUS_INFO(other, "other line at INFO");
    LOG4CPLUS_INFO(other, std::string(70000, 'x'));
    return 0;
}

// The host's objects and its interfaces of the plug-in. `held` keeps them
// while the plug-in may use them: a step that fails, or a host that exits
// connected, leaves them to the process's end.
struct HostObjects {
    tvptest::CallLog log;
    tvptest::FakeSettingsStore store{log};
    tvptest::FakeCommandCenter centre{log};
    tvptest::FakePluginSite site{log, store, &centre};
    tvptest::FakeProbeFeedback feedback{log};
    tvptest::FakePointSink sink{log};
    IIMPlugin* plugin = nullptr;
    IIMProbe5* probe = nullptr;
    IIMUnitsUser* units = nullptr;
};
HostObjects* held = nullptr;

HostObjects& makeHost()
{
    held = new HostObjects;
    held->store.ints[{"TolvaneTrovix Plugin", "PROBING_MODE"}] = 0;
    return *held;
}

bool waitFor(const std::function<bool()>& done)
{
    return win::pumpMessagesUntil(done, std::chrono::seconds(60));
}

void print(const char* tag, const double* v)
{
    std::printf("%s %.9g %.9g %.9g %.9g %.9g %.9g\n", tag, v[0], v[1], v[2], v[3], v[4], v[5]);
}

int measure(const char* library)
{
    void* handle = ::dlopen(library, RTLD_NOW);
    if (!handle) return fail(std::string("cannot load: ") + ::dlerror());
    auto registerServer = reinterpret_cast<HResultFn>(::dlsym(handle, "DllRegisterServer"));
    auto unregisterServer = reinterpret_cast<HResultFn>(::dlsym(handle, "DllUnregisterServer"));
    if (!registerServer || !unregisterServer) return fail("no registration entries");
    using TextFn = const char* (*)();
    auto version = reinterpret_cast<TextFn>(::dlsym(handle, "GetDllVersion"));
    if (!version || std::string(version()) != "64-bit Edition Version 1.1 Build 1112 2010-02-08 ")
        return fail("GetDllVersion");
    HRESULT hr = registerServer();
    if (FAILED(hr)) return fail("DllRegisterServer", hr);

    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    CLSID clsid;
    hr = CLSIDFromProgID(u"TolvaneTrovix.TolvaneTrovixPlugin", &clsid);
    if (FAILED(hr)) return fail("CLSIDFromProgID", hr);
    HostObjects& host = makeHost();
    hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IIMPlugin,
                          reinterpret_cast<void**>(&host.plugin));
    if (FAILED(hr)) return fail("CoCreateInstance", hr);
    IIMPlugin* plugin = host.plugin;
    plugin->QueryInterface(IID_IIMProbe5, reinterpret_cast<void**>(&host.probe));
    plugin->QueryInterface(IID_IIMUnitsUser, reinterpret_cast<void**>(&host.units));
    IIMProbe5* probe = host.probe;
    IIMUnitsUser* units = host.units;
    if (!probe || !units) return fail("QueryInterface");
    auto& site = host.site;
    auto& feedback = host.feedback;
    auto& sink = host.sink;

    LONG loaded = 0;
    if (plugin->Load(site.unknown(), &loaded) != S_OK || loaded != 1) return fail("Load");
    if (units->SetUnitsScalingFactor(1 / 25.4) != S_OK) return fail("SetUnitsScalingFactor");
    ULONG ok = 0;
    if (probe->Connect(feedback.unknown(), &ok) != S_OK || ok != 1) return fail("Connect");
    auto positions = [&] {
        std::vector<tvptest::HostCall> out;
        for (const auto& c : feedback.calls.named("ProbePositionDirection"))
            if (c.values[0] != 0 || c.values[1] != 0 || c.values[2] != 0) out.push_back(c);
        return out;
    };
    if (!waitFor([&] { return positions().size() >= 20; })) return fail("fewer than 20 positions");
    if (probe->StartProbing(&sink, VARIANT_TRUE) != S_OK) return fail("StartProbing");
    if (!waitFor([&] { return sink.points().size() >= 20; })) return fail("fewer than 20 points");
    if (probe->EndProbing(VARIANT_FALSE) != S_OK) return fail("EndProbing");
    for (const auto& c : positions()) print("slot17", c.values.data());
    for (const auto& p : sink.points()) {
        const double v[6] = {p[0], p[1], p[2], p[3], p[4], p[5]};
        print("sink", v);
    }
    std::fflush(stdout);
    if (probe->Disconnect(&ok) != S_OK || ok != 1) return fail("Disconnect");
    if (plugin->Unload() != S_OK) return fail("Unload");
    probe->Release();
    units->Release();
    plugin->Release();
    host.plugin = nullptr;
    host.probe = nullptr;
    host.units = nullptr;
    auto canUnload = reinterpret_cast<HResultFn>(::dlsym(handle, "DllCanUnloadNow"));
    if (!canUnload || canUnload() != S_OK) return fail("DllCanUnloadNow");
    // The plug-in is gone: it holds none of the host's objects any more.
    for (const ULONG refs : {host.store.refs.load(), host.centre.refs.load(), site.refs.load(),
                             feedback.refs.load(), sink.refs.load()})
        if (refs != 1) return fail("a host object is still held: " + std::to_string(refs) + " references");
    delete held;
    held = nullptr;
    hr = unregisterServer();
    if (FAILED(hr)) return fail("DllUnregisterServer", hr);
    CoUninitialize();
    return 0;
}

int connectExit(const char* library, bool untilLost)
{
    void* handle = ::dlopen(library, RTLD_NOW);
    if (!handle) return fail(std::string("cannot load: ") + ::dlerror());
    auto registerServer = reinterpret_cast<HResultFn>(::dlsym(handle, "DllRegisterServer"));
    if (!registerServer) return fail("no registration entry");
    HRESULT hr = registerServer();
    if (FAILED(hr)) return fail("DllRegisterServer", hr);
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    CLSID clsid;
    hr = CLSIDFromProgID(u"TolvaneTrovix.TolvaneTrovixPlugin", &clsid);
    if (FAILED(hr)) return fail("CLSIDFromProgID", hr);
    // The host exits with all of it held: the plug-in keeps the host's
    // objects to its end.
    HostObjects& host = makeHost();
    hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IIMPlugin,
                          reinterpret_cast<void**>(&host.plugin));
    if (FAILED(hr)) return fail("CoCreateInstance", hr);
    host.plugin->QueryInterface(IID_IIMProbe5, reinterpret_cast<void**>(&host.probe));
    if (!host.probe) return fail("QueryInterface");
    auto& feedback = host.feedback;
    LONG loaded = 0;
    if (host.plugin->Load(host.site.unknown(), &loaded) != S_OK || loaded != 1) return fail("Load");
    ULONG ok = 0;
    if (host.probe->Connect(feedback.unknown(), &ok) != S_OK || ok != 1) return fail("Connect");
    std::printf("connected\n");
    std::fflush(stdout);
    if (untilLost) {
        if (!waitFor([&] { return feedback.calls.count("ConnectionLost") >= 1; }))
            return fail("the lost connection was not told");
        std::printf("lost\n");
        std::fflush(stdout);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--load") return logLines(argv[2]);
    if ((argc == 3 || argc == 4) && std::string(argv[1]) == "--connect-exit")
        return connectExit(argv[2], argc == 4 && std::string(argv[3]) == "--until-lost");
    if (argc == 2) return measure(argv[1]);
    std::fprintf(stderr, "usage: tolvane-host [--load | --connect-exit] <library> [--until-lost]\n");
    return 2;
}
