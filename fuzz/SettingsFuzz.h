#pragma once

// The settings readers under arbitrary bytes, shared by the three settings
// targets (one per archive kind). The first input byte chooses the reader;
// the rest is the file. Every failure must be the archive library's error,
// the library's Error or the out-of-range error of an old scale-bar name,
// and must leave the object as it was (no pointer handed out); whatever loads
// must save and load again, and a second save must repeat the first byte for
// byte.
#include <boost/archive/archive_exception.hpp>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzLogging.h"
#include "platform/mishap/Error.h"
#include "settings/Settings.h"
#include "settings/SettingsInterface.h"

namespace settingsfuzz {

using fuzzinput::check;

// Runs `load`; answers whether it succeeded, traps on an unexpected error.
template <class Load>
bool loads(const Load& load)
{
    try {
        load();
        return true;
    } catch (const boost::archive::archive_exception&) {
    } catch (const Error&) {
    } catch (const std::out_of_range&) {
        // An old stereo calibration item without its file suffix.
    }
    return false;
}

inline std::string saveToText(ArchiveType type, const Settings* settings)
{
    std::stringstream out;
    save(out, type, settings);
    return out.str();
}

// The free load of one settings object.
inline void pointerLoad(ArchiveType type, const std::string& bytes)
{
    std::stringstream in(bytes);
    Settings sentinel;
    Settings* raw = &sentinel;  // must be reset
    if (!loads([&] { load(in, type, raw); })) {
        check(raw == nullptr);
        return;
    }
    const std::unique_ptr<Settings> first(raw);
    const std::string once = saveToText(type, first.get());
    std::stringstream again(once);
    Settings* second = nullptr;
    check(loads([&] { load(again, type, second); }));
    const std::unique_ptr<Settings> owned(second);
    check((first == nullptr) == (second == nullptr));
    check(saveToText(type, second) == once);
}

// The part and one-file loads of the settings interface.
inline void interfaceLoad(int reader, SettingsInterface::ArchiveFormat format,
                          const std::string& file)
{
    OisSettings ois;
    ois._nCommPort = 4321;
    SettingsInterface si;
    si.SetOisSettings(ois);
    const SettingsInterface before = si;
    const auto read = [&](SettingsInterface& into, const std::string& name) {
        switch (reader) {
            case 0:
                into.loadCommonCfg(name, format);
                break;
            case 1:
                into.loadHdwCfg(name, format);
                break;
            default:
                into.load(name, format);
                break;
        }
    };
    if (!loads([&] { read(si, file); })) {
        check(!(si != before));
        return;
    }
    const std::string copy = file + ".saved";
    switch (reader) {
        case 0:
            si.saveCommonCfg(copy, format);
            break;
        case 1:
            si.saveHdwCfg(copy, format);
            break;
        default:
            si.save(copy, format);
            break;
    }
    SettingsInterface other;
    check(loads([&] { read(other, copy); }));
}

inline const fuzzinput::Folder& folder()
{
    static const fuzzinput::Folder f("settings");
    return f;
}

// One input: byte 0 picks the reader (pointer load, common part, hardware
// part, one file), the rest is the file.
inline void run(ArchiveType type, SettingsInterface::ArchiveFormat format, const uint8_t* data,
                std::size_t size)
{
    static const bool quiet = fuzzlog::discardLogging();
    (void)quiet;
    if (size == 0) return;
    const int reader = data[0] % 4;
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    if (reader == 0) {
        pointerLoad(type, bytes);
        return;
    }
    const std::string file = folder().file("input");
    fuzzinput::writeBytes(file, data + 1, size - 1);
    interfaceLoad(reader - 1, format, file);
}

}  // namespace settingsfuzz
