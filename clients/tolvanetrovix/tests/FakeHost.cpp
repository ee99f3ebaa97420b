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
    std::lock_guard<std::mutex> lock(_m);
    for (const auto& c : _calls)
        if (c == call) return true;
    return false;
}

std::string number(double v)
{
    std::ostringstream os;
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
    lastThread = win::GetCurrentThreadId();
    _log.add(what);
    return FAILED(failWith) ? failWith : S_OK;
}

HRESULT FakeSettingsStore::GetDouble(BSTR section, BSTR key, double* value)
{
    const Key k{com::fromBstr(section), com::fromBstr(key)};
    const HRESULT hr = called("GetDouble " + k.first + "/" + k.second);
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
    if (SUCCEEDED(hr)) doubles[k] = value;
    return hr;
}

HRESULT FakeSettingsStore::GetInt(BSTR section, BSTR key, LONG* value)
{
    const Key k{com::fromBstr(section), com::fromBstr(key)};
    const HRESULT hr = called("GetInt " + k.first + "/" + k.second);
    if (FAILED(hr)) return hr;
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
    return called("SectionWritten " + com::fromBstr(section));
}

void RecordingDriver::called(const std::string& what)
{
    lastThread = win::GetCurrentThreadId();
    _log.add(what);
}

void RecordingDriver::NotifyDeviceStatus(int status)
{
    called("NotifyDeviceStatus " + std::to_string(status));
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

}  // namespace tvptest
