#include "platform/win/Resources.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "platform/win/LastError.h"
#include "platform/win/Window.h"

namespace win {

namespace {

constexpr UINT kKeyDown = 0x0100, kChar = 0x0102, kSysKeyDown = 0x0104, kSysChar = 0x0106;
constexpr UINT kCommand = 0x0111;
constexpr DWORD kNameNotFound = 1814;  // ERROR_RESOURCE_NAME_NOT_FOUND

struct Resources {
    std::mutex m;
    unsigned long lastSerial = 0;
    // Per id, the registrations in order; the last one holds.
    std::map<UINT, std::vector<std::pair<unsigned long, std::string>>> strings;
    std::map<UINT, std::vector<std::pair<unsigned long, std::shared_ptr<std::vector<ACCEL>>>>>
        accelerators;
    // Every table ever loaded, so that handles stay valid.
    std::vector<std::shared_ptr<std::vector<ACCEL>>> loaded;
};

Resources& resources()
{
    static auto* r = new Resources;  // registrations of static objects go at exit
    return *r;
}

template <class Map>
void dropSerial(Map& map, UINT id, unsigned long serial)
{
    const auto it = map.find(id);
    if (it == map.end()) return;
    auto& entries = it->second;
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [serial](const auto& e) { return e.first == serial; }),
                  entries.end());
    if (entries.empty()) map.erase(it);
}

}  // namespace

StringTableRegistration::StringTableRegistration(std::vector<std::pair<UINT, std::string>> strings)
{
    Resources& r = resources();
    std::lock_guard<std::mutex> lock(r.m);
    _serial = ++r.lastSerial;
    for (auto& s : strings) r.strings[s.first].emplace_back(_serial, std::move(s.second));
}

StringTableRegistration::~StringTableRegistration()
{
    Resources& r = resources();
    std::lock_guard<std::mutex> lock(r.m);
    std::vector<UINT> ids;
    for (const auto& entry : r.strings) ids.push_back(entry.first);
    for (UINT id : ids) dropSerial(r.strings, id, _serial);
}

int LoadString(HINSTANCE, UINT id, char* buffer, int bufferMax)
{
    if (!buffer || bufferMax < 1) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    Resources& r = resources();
    std::lock_guard<std::mutex> lock(r.m);
    const auto it = r.strings.find(id);
    if (it == r.strings.end()) {
        buffer[0] = '\0';
        SetLastError(kNameNotFound);
        return 0;
    }
    const std::string& text = it->second.back().second;
    const std::size_t count = std::min<std::size_t>(text.size(), std::size_t(bufferMax - 1));
    std::memcpy(buffer, text.data(), count);
    buffer[count] = '\0';
    return static_cast<int>(count);
}

AcceleratorTableRegistration::AcceleratorTableRegistration(UINT id, std::vector<ACCEL> entries)
    : _id(id)
{
    Resources& r = resources();
    std::lock_guard<std::mutex> lock(r.m);
    _serial = ++r.lastSerial;
    r.accelerators[id].emplace_back(_serial,
                                    std::make_shared<std::vector<ACCEL>>(std::move(entries)));
}

AcceleratorTableRegistration::~AcceleratorTableRegistration()
{
    Resources& r = resources();
    std::lock_guard<std::mutex> lock(r.m);
    dropSerial(r.accelerators, _id, _serial);
}

HACCEL LoadAccelerators(HINSTANCE, UINT id)
{
    Resources& r = resources();
    std::lock_guard<std::mutex> lock(r.m);
    const auto it = r.accelerators.find(id);
    if (it == r.accelerators.end()) {
        SetLastError(kNameNotFound);
        return nullptr;
    }
    r.loaded.push_back(it->second.back().second);
    return reinterpret_cast<HACCEL>(r.loaded.back().get());
}

int TranslateAccelerator(HWND hwnd, HACCEL table, const MSG* msg)
{
    if (!table || !msg) return 0;
    const UINT m = msg->message;
    if (m != kKeyDown && m != kChar && m != kSysKeyDown && m != kSysChar) return 0;
    const bool virtualKey = m == kKeyDown || m == kSysKeyDown;
    const bool alt = m == kSysKeyDown || m == kSysChar;
    const auto* entries = reinterpret_cast<const std::vector<ACCEL>*>(table);
    for (const ACCEL& a : *entries) {
        if ((a.fVirt & (FSHIFT | FCONTROL)) != 0) continue;
        if (((a.fVirt & FVIRTKEY) != 0) != virtualKey) continue;
        if (((a.fVirt & FALT) != 0) != alt) continue;
        if (a.key != msg->wParam) continue;
        SendMessage(hwnd, kCommand, (WPARAM(1) << 16) | a.cmd, 0);
        return 1;
    }
    return 0;
}

}  // namespace win
