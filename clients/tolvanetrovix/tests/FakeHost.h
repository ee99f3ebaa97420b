#pragma once

// Fake objects of the host inspection package, for the plug-in's tests and
// host programs: they live on a host thread in a single-threaded apartment
// that pumps its messages. Every call is recorded in a log shared with the
// recording probe driver, so that a test sees their order.

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "clients/tolvanetrovix/DriverLink.h"
#include "clients/tolvanetrovix/HostInterfaces.h"

namespace tvptest {

struct CallLog {
    void add(const std::string& call);
    std::vector<std::string> all() const;
    void clear();
    // Whether `call` was logged.
    bool has(const std::string& call) const;

private:
    mutable std::mutex _m;
    std::vector<std::string> _calls;
};

// The host's settings store: typed values per section and key. Calls are
// logged as "GetInt <section>/<key>", "SetDouble <section>/<key>=<value>",
// "SectionWritten <section>".
class FakeSettingsStore final : public HostSettingsStore {
public:
    explicit FakeSettingsStore(CallLog& log) : _log(log) {}

    using Key = std::pair<std::string, std::string>;  // section, key (UTF-8)
    std::map<Key, double> doubles;
    std::map<Key, LONG> ints;
    HRESULT failWith = S_OK;  // every slot answers this when it is a failure
    std::atomic<win::DWORD> lastThread{0};
    std::atomic<ULONG> refs{1};

    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    HRESULT GetDouble(BSTR section, BSTR key, double* value) override;
    HRESULT SetDouble(BSTR section, BSTR key, double value) override;
    HRESULT GetInt(BSTR section, BSTR key, LONG* value) override;
    HRESULT SetInt(BSTR section, BSTR key, LONG value) override;
    HRESULT SectionWritten(BSTR section) override;

private:
    HRESULT called(const std::string& what);
    CallLog& _log;
};

// The probe driver as the bridge and the settings see it: logs
// "NotifyDeviceStatus <s>", "NotifyConnectionLost", "SetDiameter <d>",
// "ModeSet <m>", "UnitsSet <f>" and the thread of the last call.
class RecordingDriver final : public tvp::DriverLink {
public:
    explicit RecordingDriver(CallLog& log) : _log(log) {}

    std::atomic<std::uint32_t> cookie{0};
    std::atomic<win::DWORD> lastThread{0};
    // Called on the thread of each NotifyDeviceStatus and NotifyConnectionLost.
    std::function<void()> onNotify;

    void NotifyDeviceStatus(int status) override;
    void NotifyConnectionLost() override;
    void SetDiameter(double diameter) override;
    void ModeSet(int mode) override;
    int UnitsSet(double factor) override;
    std::uint32_t PluginSiteCookie() const override { return cookie; }

private:
    void called(const std::string& what);
    CallLog& _log;
};

// One call to a fake host object: its text, the thread it ran on and its
// number arguments.
struct HostCall {
    std::string what;
    win::DWORD thread = 0;
    std::vector<double> values;
};

// What a fake host object was called with, in order.
class HostCalls {
public:
    void add(HostCall call);
    std::vector<HostCall> all() const;
    // The calls whose text starts with `prefix`.
    std::vector<HostCall> named(const std::string& prefix) const;
    std::size_t count(const std::string& prefix) const { return named(prefix).size(); }
    void clear();

private:
    mutable std::mutex _m;
    std::vector<HostCall> _calls;
};

// The host's probe feedback object with its second interface and its status
// sink. Calls are logged as "ConnectionLost", "ProbePosition", "LastPoint",
// "ProbingEnded", "ContinuousMode <0|1>", "ProbePositionDirection",
// "TipDiameter <d>", "DeviceStatus <s>".
class FakeProbeFeedback final : public HostProbeFeedback,
                                public HostProbeFeedback2,
                                public HostProbeStatusSink {
public:
    explicit FakeProbeFeedback(CallLog& log) : _log(log) {}

    HostCalls calls;
    std::atomic<bool> withFeedback2{true};  // QueryInterface answers it
    std::atomic<ULONG> refs{1};
    // Run inside each ProbePositionDirection and ContinuousMode call, on its thread.
    std::function<void()> onPosition, onMode;

    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    HRESULT ConnectionLost() override;
    HRESULT ProbePosition(double x, double y, double z) override;
    HRESULT LastPoint(double x, double y, double z) override;
    HRESULT ProbingEnded() override;
    HRESULT ContinuousMode(VARIANT_BOOL on) override;
    HRESULT ProbePositionDirection(double x, double y, double z, double dx, double dy,
                                   double dz) override;
    HRESULT TipDiameter(double diameter) override;
    HRESULT DeviceStatus(int status) override;

    IUnknown* unknown() { return static_cast<HostProbeFeedback*>(this); }

private:
    HRESULT called(const std::string& what, std::vector<double> values = {});
    CallLog& _log;
};

// The host's point receiver: keeps each batch's arrays as floats. Calls are
// logged as "ReceivePoints <n> <flags>".
class FakePointSink final : public HostPointSink {
public:
    explicit FakePointSink(CallLog& log) : _log(log) {}

    struct Batch {
        std::vector<float> positions, directions;
        win::DWORD thread = 0;
    };
    std::atomic<ULONG> refs{1};
    std::atomic<HRESULT> failWith{S_OK};

    std::vector<Batch> batches() const;
    // Every point received, in order: six floats each.
    std::vector<std::vector<float>> points() const;

    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    HRESULT ReceivePoints(SAFEARRAY** positions, SAFEARRAY** directions, LONG flags) override;

private:
    mutable std::mutex _m;
    std::vector<Batch> _batches;
    CallLog& _log;
};

// The host's command centre: every command answers the value 7, whose status
// is 1. Calls are logged as "ExecuteCommand <text>", "CommandStatus <v>".
class FakeCommandCenter final : public HostCommandCenter {
public:
    explicit FakeCommandCenter(CallLog& log) : _log(log) {}

    HostCalls calls;
    std::atomic<ULONG> refs{1};

    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    HRESULT ExecuteCommand(BSTR command, LONG* value) override;
    HRESULT CommandStatus(LONG value, LONG* status) override;

private:
    CallLog& _log;
};

// The object the host hands to the plug-in's load: the plug-in site, which
// answers HostApplication (unless `withApplication` is false) and the settings
// store `store`. The application's slot 4 gives the services, whose slot 3
// gives `centre` (none when null). Logged: "GetServices", "GetCommandCenter".
class FakePluginSite final : public HostPluginSite,
                             public HostApplication,
                             public HostApplicationServices {
public:
    FakePluginSite(CallLog& log, FakeSettingsStore& store, FakeCommandCenter* centre)
        : _log(log), _store(store), _centre(centre)
    {
    }

    std::atomic<bool> withApplication{true};
    std::atomic<ULONG> refs{1};

    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    HRESULT GetServices(HostApplicationServices** services) override;
    HRESULT GetCommandCenter(HostCommandCenter** centre) override;

    IUnknown* unknown() { return static_cast<HostPluginSite*>(this); }

private:
    CallLog& _log;
    FakeSettingsStore& _store;
    FakeCommandCenter* _centre;
};

// A number as the logs write it (shortest round trip).
std::string number(double v);

}  // namespace tvptest
