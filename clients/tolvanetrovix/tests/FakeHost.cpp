/*
 * Turns the calls on the fake host objects and on the recording driver into lines of text in one
 * CallLog that they share by reference, so calls to different objects fall into one order. A call
 * is logged before its output pointer is checked or a configured failure is returned, so refused
 * calls show up too. The probe feedback and the command centre also keep HostCall records with the
 * thread, and the point sink keeps whole batches. The lists have their own mutexes because calls
 * and test reads come from different threads. Reference counts are only counted: reaching zero
 * deletes nothing, so the test owns the objects.
 */
#include "clients/tolvanetrovix/tests/FakeHost.h"

#include <sstream>

#include "platform/win/Threads.h"

namespace tvptest {

void CallLog::add(const std::string& call)
{
    std::lock_guard<std::mutex> lock(_m);
    _calls.push_back(call);
}

std::vector<std::string> CallLog::all() const
{
    // The copy is made under the lock, so a caller can walk it while other threads go on adding.
    std::lock_guard<std::mutex> lock(_m);
    return _calls;
}

void CallLog::clear()
{
    std::lock_guard<std::mutex> lock(_m);
    _calls.clear();
}

bool CallLog::has(const std::string& call) const
{
    // Compares the whole text, unlike HostCalls::named: "SetDiameter 3" is not found in
    // "SetDiameter 30".
    std::lock_guard<std::mutex> lock(_m);
    for (const auto& c : _calls)
        if (c == call) return true;
    return false;
}

std::string number(double v)
{
    std::ostringstream os;
    // 17 significant digits are enough to tell any two doubles apart. Trailing zeros are dropped,
    // so 3.0 is logged as "3", while 0.1 becomes "0.10000000000000001".
    os.precision(17);
    os << v;
    return os.str();
}

HRESULT FakeSettingsStore::QueryInterface(REFIID riid, void** ppv)
{
    if (riid == IID_IUnknown || riid == IID_HostSettingsStore) {
        AddRef();
        *ppv = static_cast<HostSettingsStore*>(this);
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

HRESULT FakeSettingsStore::called(const std::string& what)
{
    // The thread is stored before the line is logged, so a test that has seen the line finds the
    // thread of that call or of a later one.
    lastThread = win::GetCurrentThreadId();
    _log.add(what);
    // Only a failure code is passed on: with failWith set to S_FALSE the slots still answer S_OK.
    return FAILED(failWith) ? failWith : S_OK;
}

HRESULT FakeSettingsStore::GetDouble(BSTR section, BSTR key, double* value)
{
    const Key k{com::fromBstr(section), com::fromBstr(key)};
    const HRESULT hr = called("GetDouble " + k.first + "/" + k.second);
    // Both a configured failure and a missing key leave *value untouched.
    if (FAILED(hr)) return hr;
    auto it = doubles.find(k);
    if (it == doubles.end()) return E_INVALIDARG;
    *value = it->second;
    return S_OK;
}

HRESULT FakeSettingsStore::SetDouble(BSTR section, BSTR key, double value)
{
    const Key k{com::fromBstr(section), com::fromBstr(key)};
    const HRESULT hr = called("SetDouble " + k.first + "/" + k.second + "=" + number(value));
    // A refused write is in the log, but the map keeps its earlier value.
    if (SUCCEEDED(hr)) doubles[k] = value;
    return hr;
}

HRESULT FakeSettingsStore::GetInt(BSTR section, BSTR key, LONG* value)
{
    const Key k{com::fromBstr(section), com::fromBstr(key)};
    const HRESULT hr = called("GetInt " + k.first + "/" + k.second);
    if (FAILED(hr)) return hr;
    // Integers and doubles live in separate maps, so a key written by SetDouble is not found here.
    auto it = ints.find(k);
    if (it == ints.end()) return E_INVALIDARG;
    *value = it->second;
    return S_OK;
}

HRESULT FakeSettingsStore::SetInt(BSTR section, BSTR key, LONG value)
{
    const Key k{com::fromBstr(section), com::fromBstr(key)};
    const HRESULT hr = called("SetInt " + k.first + "/" + k.second + "=" + std::to_string(value));
    if (SUCCEEDED(hr)) ints[k] = value;
    return hr;
}

HRESULT FakeSettingsStore::SectionWritten(BSTR section)
{
    // Stores nothing; the log line is the only trace of the call.
    return called("SectionWritten " + com::fromBstr(section));
}

void HostCalls::add(HostCall call)
{
    std::lock_guard<std::mutex> lock(_m);
    _calls.push_back(std::move(call));
}

std::vector<HostCall> HostCalls::all() const
{
    std::lock_guard<std::mutex> lock(_m);
    return _calls;
}

std::vector<HostCall> HostCalls::named(const std::string& prefix) const
{
    std::lock_guard<std::mutex> lock(_m);
    std::vector<HostCall> out;
    // A plain prefix test: "ProbePosition" also selects the "ProbePositionDirection" calls, and
    // count() counts both.
    for (const auto& c : _calls)
        if (c.what.compare(0, prefix.size(), prefix) == 0) out.push_back(c);
    return out;
}

void HostCalls::clear()
{
    std::lock_guard<std::mutex> lock(_m);
    _calls.clear();
}

HRESULT FakeProbeFeedback::QueryInterface(REFIID riid, void** ppv)
{
    // Each base has its own part of the object, so the cast must match the interface asked for.
    // IUnknown is always answered through HostProbeFeedback, the pointer unknown() gives too,
    // which keeps the COM identity the same.
    if (riid == IID_IUnknown || riid == IID_HostProbeFeedback)
        *ppv = static_cast<HostProbeFeedback*>(this);
    else if (riid == IID_HostProbeFeedback2 && withFeedback2)
        *ppv = static_cast<HostProbeFeedback2*>(this);
    else if (riid == IID_HostProbeStatusSink)
        *ppv = static_cast<HostProbeStatusSink*>(this);
    else {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

HRESULT FakeProbeFeedback::called(const std::string& what, std::vector<double> values)
{
    // The two lists are locked one after the other, so a test woken by the log line may have to
    // wait a moment for the HostCall.
    _log.add(what);
    calls.add({what, win::GetCurrentThreadId(), std::move(values)});
    return S_OK;
}

HRESULT FakeProbeFeedback::ConnectionLost() { return called("ConnectionLost"); }
HRESULT FakeProbeFeedback::ProbePosition(double x, double y, double z)
{
    // The coordinates go into the HostCall's values only; the logged text is the bare name.
    return called("ProbePosition", {x, y, z});
}
HRESULT FakeProbeFeedback::LastPoint(double x, double y, double z) { return called("LastPoint", {x, y, z}); }
HRESULT FakeProbeFeedback::ProbingEnded() { return called("ProbingEnded"); }
HRESULT FakeProbeFeedback::ContinuousMode(VARIANT_BOOL on)
{
    // The hook runs before the call is recorded, so a hook that blocks holds back the log line as
    // well.
    if (onMode) onMode();
    // VARIANT_TRUE is -1, so a caller passing a plain 1 is logged as "?" and not taken for true.
    return called(std::string("ContinuousMode ") + (on == VARIANT_TRUE ? "1" : on == VARIANT_FALSE ? "0" : "?"));
}
HRESULT FakeProbeFeedback::ProbePositionDirection(double x, double y, double z, double dx, double dy,
                                                  double dz)
{
    if (onPosition) onPosition();
    return called("ProbePositionDirection", {x, y, z, dx, dy, dz});
}
HRESULT FakeProbeFeedback::TipDiameter(double diameter) { return called("TipDiameter " + number(diameter)); }
HRESULT FakeProbeFeedback::DeviceStatus(int status) { return called("DeviceStatus " + std::to_string(status)); }

std::vector<FakePointSink::Batch> FakePointSink::batches() const
{
    std::lock_guard<std::mutex> lock(_m);
    return _batches;
}

std::vector<std::vector<float>> FakePointSink::points() const
{
    std::vector<std::vector<float>> out;
    // batches() takes the lock itself; holding _m here would lock a non-recursive mutex twice. The
    // shorter array sets the limit and an incomplete triple is dropped: 6 position floats with 3
    // direction floats give one point.
    for (const Batch& b : batches())
        for (std::size_t i = 0; i + 2 < b.positions.size() && i + 2 < b.directions.size(); i += 3)
            out.push_back({b.positions[i], b.positions[i + 1], b.positions[i + 2], b.directions[i],
                           b.directions[i + 1], b.directions[i + 2]});
    return out;
}

HRESULT FakePointSink::QueryInterface(REFIID riid, void** ppv)
{
    if (riid == IID_IUnknown || riid == IID_HostPointSink) {
        AddRef();
        *ppv = static_cast<HostPointSink*>(this);
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

namespace {

// The floats of a one-dimensional VT_R4 array from 0; empty for anything else.
std::vector<float> floatsOf(SAFEARRAY** array)
{
    std::vector<float> out;
    VARTYPE vt = VT_EMPTY;
    LONG lower = -1, upper = -1;
    if (!array || !*array || FAILED(SafeArrayGetVartype(*array, &vt)) || vt != VT_R4 ||
        SafeArrayGetDim(*array) != 1 || FAILED(SafeArrayGetLBound(*array, 1, &lower)) || lower != 0 ||
        FAILED(SafeArrayGetUBound(*array, 1, &upper)))
        return out;
    // The upper bound is inclusive: 5 gives six floats, and the -1 of an empty array gives none.
    for (LONG i = 0; i <= upper; ++i) {
        // An element that cannot be read counts as 0, so those after it keep their index.
        float f = 0;
        SafeArrayGetElement(*array, &i, &f);
        out.push_back(f);
    }
    return out;
}

}  // namespace

HRESULT FakePointSink::ReceivePoints(SAFEARRAY** positions, SAFEARRAY** directions, LONG flags)
{
    Batch b{floatsOf(positions), floatsOf(directions), win::GetCurrentThreadId()};
    // The logged count is whole points by the positions alone: 6 floats are logged as 2.
    _log.add("ReceivePoints " + std::to_string(b.positions.size() / 3) + " " + std::to_string(flags));
    // A refused batch leaves its log line but is not kept.
    if (FAILED(failWith)) return failWith;
    std::lock_guard<std::mutex> lock(_m);
    _batches.push_back(std::move(b));
    return S_OK;
}

HRESULT FakeCommandCenter::QueryInterface(REFIID riid, void** ppv)
{
    if (riid == IID_IUnknown || riid == IID_HostCommandCenter) {
        AddRef();
        *ppv = static_cast<HostCommandCenter*>(this);
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

HRESULT FakeCommandCenter::ExecuteCommand(BSTR command, LONG* value)
{
    const std::string what = "ExecuteCommand " + com::fromBstr(command);
    _log.add(what);
    calls.add({what, win::GetCurrentThreadId(), {}});
    if (!value) return E_POINTER;
    *value = 7;
    return S_OK;
}

HRESULT FakeCommandCenter::CommandStatus(LONG value, LONG* status)
{
    const std::string what = "CommandStatus " + std::to_string(value);
    _log.add(what);
    calls.add({what, win::GetCurrentThreadId(), {}});
    // A value other than the 7 handed out by ExecuteCommand gets the status 0.
    if (!status) return E_POINTER;
    *status = value == 7 ? 1 : 0;
    return S_OK;
}

void RecordingDriver::called(const std::string& what)
{
    lastThread = win::GetCurrentThreadId();
    _log.add(what);
}

void RecordingDriver::NotifyDeviceStatus(int status)
{
    called("NotifyDeviceStatus " + std::to_string(status));
    // Runs after logging, so the hook already finds its own call in the log.
    if (onNotify) onNotify();
}

void RecordingDriver::NotifyConnectionLost()
{
    called("NotifyConnectionLost");
    if (onNotify) onNotify();
}

void RecordingDriver::SetDiameter(double diameter) { called("SetDiameter " + number(diameter)); }
void RecordingDriver::ModeSet(int mode) { called("ModeSet " + std::to_string(mode)); }
int RecordingDriver::UnitsSet(double factor)
{
    called("UnitsSet " + number(factor));
    return 1;
}

HRESULT FakePluginSite::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    // The store is a separate object: the reference is counted on it and not on the site, and the
    // store does not answer the site's interfaces.
    if (riid == IID_HostSettingsStore) return _store.QueryInterface(riid, ppv);
    if (riid == IID_IUnknown || riid == IID_HostPluginSite) *ppv = static_cast<HostPluginSite*>(this);
    else if (riid == IID_HostApplication && withApplication) *ppv = static_cast<HostApplication*>(this);
    else return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

HRESULT FakePluginSite::GetServices(HostApplicationServices** services)
{
    _log.add("GetServices");
    if (!services) return E_POINTER;
    // The services are this same object, so the caller's reference counts on the site.
    AddRef();
    *services = this;
    return S_OK;
}

HRESULT FakePluginSite::GetCommandCenter(HostCommandCenter** centre)
{
    _log.add("GetCommandCenter");
    if (!centre) return E_POINTER;
    *centre = _centre;
    // Without a centre the caller gets both a null pointer and E_NOINTERFACE.
    if (!_centre) return E_NOINTERFACE;
    _centre->AddRef();
    return S_OK;
}

}  // namespace tvptest
