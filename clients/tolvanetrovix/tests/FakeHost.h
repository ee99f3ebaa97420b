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

// A number as the logs write it (shortest round trip).
std::string number(double v);

}  // namespace tvptest
