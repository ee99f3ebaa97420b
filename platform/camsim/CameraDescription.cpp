/*
 * Turns the text form of a simulated bus into camera and clock descriptions. The text is read line
 * by line: a "camera" line starts an entry filled with model values, and the lines after it
 * overwrite single fields of that entry. Rules that span several lines are checked once the entry
 * is complete, at the next "camera" line or the end of the text. Bad input throws
 * std::runtime_error with the line number in front. The built-in set-up goes through the same
 * parser as a file.
 */
#include "platform/camsim/CameraDescription.h"

#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <stdexcept>

namespace camsim {

// Gives null both for a property without an entry and for one marked absent, so callers need a
// single test. The pointer leads into the map and dies with its entry, for instance when the
// description is assigned anew.
const PropertyDescription* CameraDescription::property(PropertyId id) const
{
    const auto it = properties.find(id);
    if (it == properties.end() || !it->second.present) return nullptr;
    return &it->second;
}

namespace {

// Fields not passed in keep their defaults from the struct: present, on, with an absolute control.
PropertyDescription makeProperty(std::int32_t rawMin, std::int32_t rawMax, double offset,
                                 double step, std::int32_t rawDefault, bool autoDefault)
{
    PropertyDescription p;
    p.rawMin = rawMin;
    p.rawMax = rawMax;
    p.offset = offset;
    p.step = step;
    p.rawDefault = rawDefault;
    p.autoDefault = autoDefault;
    return p;
}

}  // namespace

// Starts from the struct defaults, which are the Flea2 values, and changes only what differs for
// the two Grasshopper models. An unknown name is therefore no error.
CameraDescription modelDescription(const std::string& model, std::uint32_t serial, int bus)
{
    CameraDescription d;
    d.serial = serial;
    d.model = model;
    d.bus = bus;
    // Brightness in %, auto exposure in EV, shutter in ms, gain in dB, frame
    // rate in frames per second.
    d.properties[PropertyId::Brightness] = makeProperty(0, 255, 0.0, 0.025, 0, false);
    // Raw 750 is -7.5 + 750 * 0.01 = 0 EV.
    d.properties[PropertyId::AutoExposure] = makeProperty(0, 1000, -7.5, 0.01, 750, true);
    // Raw 250 is 250 * 0.04 = 10 ms; the range starts at 1, so a shutter time of 0 cannot be set.
    d.properties[PropertyId::Shutter] = makeProperty(1, 4095, 0.0, 0.04, 250, true);
    // Raw 40 is -2 + 40 * 0.05 = 0 dB, and raw 520 is 24 dB.
    d.properties[PropertyId::Gain] = makeProperty(0, 520, -2.0, 0.05, 40, true);
    // Raw 750 is 7.5 frames per second; the two models below raise it to 15 and 30.
    d.properties[PropertyId::FrameRate] = makeProperty(100, 4095, 0.0, 0.01, 750, false);
    if (model == "Grasshopper GRAS-50S5M") {
        d.format7.packetMax = 9800;
        d.properties[PropertyId::FrameRate].rawDefault = 1500;
    } else if (model == "Grasshopper GRAS-20S4M") {
        d.format7.maxWidth = 1624;
        d.format7.maxHeight = 1224;
        d.format7.packetMax = 7476;
        d.properties[PropertyId::FrameRate].rawDefault = 3000;
    }
    return d;
}

namespace {

// Being noreturn, it can end a function that returns a value without a return statement after it.
[[noreturn]] void fail(int line, const std::string& what)
{
    throw std::runtime_error("line " + std::to_string(line) + ": " + what);
}

// Base 0 lets the prefix choose the base: "0x10" is 16, "16" is 16 and "010" is octal 8. The
// standard conversions throw invalid_argument or out_of_range, both logic_errors, so one handler
// turns every rejection into a message with the line number.
std::uint32_t toUnsigned(int line, const std::string& s)
{
    try {
        std::size_t end = 0;
        const unsigned long long v = std::stoull(s, &end, 0);
        // A minus sign needs its own test because stoull accepts it and wraps:
        // "-18446744073709551615" would come out as 1. Comparing the end position refuses trailing
        // text such as "12px".
        if (end != s.size() || v > 0xFFFFFFFFull || s[0] == '-') throw std::invalid_argument(s);
        return static_cast<std::uint32_t>(v);
    } catch (const std::logic_error&) {
        fail(line, "not an unsigned number: \"" + s + "\"");
    }
}

std::int32_t toInt(int line, const std::string& s)
{
    try {
        std::size_t end = 0;
        const long v = std::stol(s, &end, 0);
        // long can be wider than 32 bits, so the range is tested before the cast. The lower limit
        // is written as a difference because 2147483648 does not fit a 32-bit long.
        if (end != s.size() || v < -2147483647L - 1 || v > 2147483647L)
            throw std::invalid_argument(s);
        return static_cast<std::int32_t>(v);
    } catch (const std::logic_error&) {
        fail(line, "not an integer: \"" + s + "\"");
    }
}

double toDouble(int line, const std::string& s)
{
    try {
        std::size_t end = 0;
        const double v = std::stod(s, &end);
        if (end != s.size()) throw std::invalid_argument(s);
        return v;
    } catch (const std::logic_error&) {
        fail(line, "not a number: \"" + s + "\"");
    }
}

// The words of a line, and what follows a leading key as one text.
struct Line {
    int number;
    std::vector<std::string> words;
    std::string rest;  // after the first word, surrounding blanks removed

    const std::string& at(std::size_t i) const
    {
        // Quoting words[0] requires a line with at least one word; the parser skips blank lines
        // before anything calls this.
        if (i >= words.size()) fail(number, "\"" + words[0] + "\" needs more values");
        return words[i];
    }
};

Line splitLine(int number, const std::string& raw)
{
    Line l{number, {}, {}};
    std::string text = raw;
    // The stream split would drop a carriage return by itself, but the text kept in rest would
    // still end with it.
    if (!text.empty() && text.back() == '\r') text.pop_back();
    // A '#' starts a comment anywhere in the line, so free text such as a vendor name cannot
    // contain one.
    const auto hash = text.find('#');
    if (hash != std::string::npos) text.erase(hash);
    std::istringstream in(text);
    for (std::string w; in >> w;) l.words.push_back(w);
    if (!l.words.empty()) {
        // Only blanks precede the first word, so the first match is the key itself. For "  model
        // Flea2 FL2G-50S5M" start is 2 + 5 = 7 and rest becomes "Flea2 FL2G-50S5M", with inner
        // blanks kept as written. A key alone leaves rest empty.
        const auto start = text.find(l.words[0]) + l.words[0].size();
        const auto first = text.find_first_not_of(" \t", start);
        const auto last = text.find_last_not_of(" \t");
        if (first != std::string::npos) l.rest = text.substr(first, last - first + 1);
    }
    return l;
}

PropertyId propertyByName(int line, const std::string& name)
{
    if (name == "brightness") return PropertyId::Brightness;
    if (name == "auto-exposure") return PropertyId::AutoExposure;
    if (name == "shutter") return PropertyId::Shutter;
    if (name == "gain") return PropertyId::Gain;
    if (name == "frame-rate") return PropertyId::FrameRate;
    fail(line, "unknown property \"" + name + "\"");
}

void parseProperty(const Line& l, CameraDescription& d)
{
    // Model descriptions hold an entry for all five names, so this edits model values, and
    // whatever the line does not mention stays.
    PropertyDescription& p = d.properties[propertyByName(l.number, l.at(1))];
    for (std::size_t i = 2; i < l.words.size(); ++i) {
        const std::string& w = l.words[i];
        if (w == "absent") {
            p.present = false;
        } else if (w == "present") {
            p.present = true;
        } else if (w == "raw") {
            // at() reports a missing value, so a line that ends after "raw 1" fails here instead
            // of reading past the words.
            p.rawMin = toInt(l.number, l.at(i + 1));
            p.rawMax = toInt(l.number, l.at(i + 2));
            i += 2;
        } else if (w == "abs") {
            p.offset = toDouble(l.number, l.at(i + 1));
            p.step = toDouble(l.number, l.at(i + 2));
            i += 2;
        } else if (w == "no-absolute") {
            p.absolute = false;
        } else if (w == "default") {
            p.rawDefault = toInt(l.number, l.at(++i));
        } else if (w == "on" || w == "off") {
            p.onDefault = w == "on";
        } else if (w == "auto" || w == "manual") {
            p.autoDefault = w == "auto";
        } else {
            fail(l.number, "unknown property word \"" + w + "\"");
        }
    }
    // Checked after the whole line, so the order of its words does not matter. Values kept from
    // the model count too: "property shutter raw 1000 2000" alone fails, as the default of 250
    // then lies outside. The checks apply to absent properties as well.
    if (p.rawMin < 0 || p.rawMax > 4095 || p.rawMin > p.rawMax)
        fail(l.number, "raw range must lie within 0..4095");
    if (p.rawDefault < p.rawMin || p.rawDefault > p.rawMax)
        fail(l.number, "default raw value outside the raw range");
    // Written as a negation so that a NaN step, which stod can return, is refused too.
    if (!(p.step > 0.0)) fail(l.number, "the absolute step must be positive");
}

// Reads the whole file as raw bytes. Its size is judged later in checkCamera, so the user-memory
// size and the image may come in any order.
std::vector<std::uint8_t> readImage(int line, const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) fail(line, "cannot read memory image \"" + path + "\"");
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in),
                                     std::istreambuf_iterator<char>());
}

void parseCameraKey(const Line& l, CameraDescription& d, const std::string& baseDir)
{
    const std::string& key = l.words[0];
    if (key == "vendor") {
        d.vendor = l.rest;
    } else if (key == "bus") {
        d.bus = toInt(l.number, l.at(1));
    } else if (key == "format7") {
        // Only the flag changes; the sizes stay and must still pass checkCamera.
        if (l.at(1) == "absent") {
            d.format7.available = false;
            return;
        }
        d.format7.maxWidth = toUnsigned(l.number, l.at(1));
        d.format7.maxHeight = toUnsigned(l.number, l.at(2));
        for (std::size_t i = 3; i < l.words.size(); ++i) {
            const std::string& w = l.words[i];
            if (w == "unit") {
                d.format7.unitWidth = toUnsigned(l.number, l.at(i + 1));
                d.format7.unitHeight = toUnsigned(l.number, l.at(i + 2));
                i += 2;
            } else if (w == "offset-unit") {
                d.format7.unitLeft = toUnsigned(l.number, l.at(i + 1));
                d.format7.unitTop = toUnsigned(l.number, l.at(i + 2));
                i += 2;
            } else if (w == "pixel-formats") {
                d.format7.pixelFormats = toUnsigned(l.number, l.at(++i));
            } else {
                fail(l.number, "unknown format7 word \"" + w + "\"");
            }
        }
    } else if (key == "packet") {
        d.format7.packetUnit = toUnsigned(l.number, l.at(1));
        d.format7.packetMax = toUnsigned(l.number, l.at(2));
    } else if (key == "property") {
        parseProperty(l, d);
    } else if (key == "temperature") {
        if (l.at(1) == "absent") {
            d.temperaturePresent = false;
        } else {
            d.temperaturePresent = true;
            d.temperature = toDouble(l.number, l.at(1));
        }
    } else if (key == "version") {
        std::istringstream in(l.at(1));
        std::string part;
        int n = 0;
        while (std::getline(in, part, '.')) {
            // Tested before the write, because version has just four elements and a fifth part
            // would land behind them.
            if (n == 4) fail(l.number, "a version has four numbers");
            d.version[n++] = toUnsigned(l.number, part);
        }
        // The limits are 8, 8, 4 and 12 bits, 32 in all. Too few parts, as in "1.2.0", leave n at
        // 3 and fail here.
        if (n != 4 || d.version[0] > 255 || d.version[1] > 255 || d.version[2] > 15 ||
            d.version[3] > 4095)
            fail(l.number, "a version is a.b.c.d with a, b below 256, c below 16, d below 4096");
    } else if (key == "trigger-inquiry") {
        d.triggerInquiry = toUnsigned(l.number, l.at(1));
    } else if (key == "strobe-pins") {
        // The line replaces the default pins rather than adding to them; "none" alone leaves the
        // list empty.
        d.strobePins.clear();
        for (std::size_t i = 1; i < l.words.size(); ++i) {
            if (l.words[i] == "none") continue;
            const std::uint32_t pin = toUnsigned(l.number, l.words[i]);
            if (pin > 3) fail(l.number, "GPIO pins are 0 to 3");
            d.strobePins.push_back(pin);
        }
    } else if (key == "frame-info") {
        if (l.at(1) == "absent") {
            d.frameInfoPresent = false;
        } else {
            d.frameInfoPresent = true;
            d.frameInfoItems = toUnsigned(l.number, l.at(1));
            // 0x147 is bits 0, 1, 2, 6 and 8; a value of 0x8, for example, is refused.
            if (d.frameInfoItems & ~0x147u)
                fail(l.number, "frame-information items are within 0x147");
        }
    } else if (key == "user-memory") {
        d.userMemorySize = toUnsigned(l.number, l.at(1));
        for (std::size_t i = 2; i < l.words.size(); ++i) {
            const std::string& w = l.words[i];
            if (w == "window") {
                d.userMemoryWindow = toUnsigned(l.number, l.at(++i));
            } else if (w == "image") {
                const std::string& path = l.at(++i);
                // A path starting with '/' is used as it is; otherwise "memory.bin" with base
                // directory "sim" opens "sim/memory.bin".
                d.userMemoryImage = readImage(
                    l.number, path[0] == '/' || baseDir.empty() ? path : baseDir + "/" + path);
            } else {
                fail(l.number, "unknown user-memory word \"" + w + "\"");
            }
        }
    } else if (key == "smart-features") {
        // Naming the key switches the framework on and replaces the default list; "none" switches
        // it off again.
        d.smartFeatures = true;
        d.smartFeatureIds.clear();
        for (std::size_t i = 1; i < l.words.size(); ++i) {
            if (l.words[i] == "none") {
                d.smartFeatures = false;
                continue;
            }
            const std::uint32_t f = toUnsigned(l.number, l.words[i]);
            if (f > 8) fail(l.number, "smart features are numbered 0 to 8");
            d.smartFeatureIds.push_back(static_cast<int>(f));
        }
    } else if (key == "extended-version-text") {
        d.extendedVersionText = l.rest;
    } else {
        fail(l.number, "unknown key \"" + key + "\"");
    }
}

// Holds the limits that depend on several keys, so it must run after the last line of a camera.
// The line number passed in is that of the "camera" line, not of the key at fault.
void checkCamera(int line, const CameraDescription& d)
{
    const Format7Description& f = d.format7;
    if (f.unitWidth == 0 || f.unitHeight == 0 || f.unitLeft == 0 || f.unitTop == 0 ||
        f.packetUnit == 0)
        fail(line, "format7 units must not be 0");
    if (f.maxWidth == 0 || f.maxHeight == 0 || f.maxWidth > 0xFFFF || f.maxHeight > 0xFFFF)
        fail(line, "format7 sizes must lie within 1..65535");
    if (f.packetMax < f.packetUnit || f.packetMax > 0xFFFF)
        fail(line, "packet maximum must lie within the unit and 65535");
    const std::uint32_t m = d.userMemorySize;
    // m & (m - 1) clears the lowest set bit, so only a power of two gives 0: 32768 passes, while
    // 24 & 23 = 16 fails.
    if (m != 0 && (m < 4 || (m & (m - 1)) != 0))
        fail(line, "user memory is 0 or a power of two of at least 4 bytes");
    if (d.userMemoryWindow % 4 != 0) fail(line, "the user-memory window is a whole quadlet");
    // Added in 64 bits, since a 32-bit sum could wrap to a small number and pass. The window
    // counts from 0xFFFF F000 0000, which leaves 0x10000000 bytes up to the end of the address
    // space.
    if (std::uint64_t(d.userMemoryWindow) + m > 0x10000000u)
        fail(line, "the user memory ends past 0xFFFF FFFF FFFF");
    if (d.userMemoryImage.size() > m) fail(line, "memory image larger than the user memory");
}

}  // namespace

BusDescription parseBusDescription(const std::string& text, const std::string& baseDir)
{
    BusDescription bus;
    std::istringstream in(text);
    std::string raw;
    int number = 0;
    // Points into bus.cameras, whose push_back may move the elements, so it is set again after
    // every push.
    CameraDescription* camera = nullptr;
    int cameraLine = 0;
    bool cameraHasKeys = false;
    std::set<std::uint32_t> serials;
    auto finish = [&] {
        if (camera) checkCamera(cameraLine, *camera);
    };
    while (std::getline(in, raw)) {
        const Line l = splitLine(++number, raw);
        if (l.words.empty()) continue;
        const std::string& key = l.words[0];
        if (key == "clock") {
            BusClock clock;
            const int busNum = toInt(l.number, l.at(1));
            // Words come in pairs of name and value. A clock line may stand inside a camera
            // without ending it, and a second one for the same bus replaces the first entirely.
            for (std::size_t i = 2; i < l.words.size(); i += 2) {
                const std::string& w = l.words[i];
                const double v = toDouble(l.number, l.at(i + 1));
                if (w == "offset")
                    clock.offsetTicks = v;
                else if (w == "drift-ppm")
                    clock.drift = v * 1e-6;
                else if (w == "phase")
                    clock.phaseMs = v;
                else
                    fail(l.number, "unknown clock word \"" + w + "\"");
            }
            bus.clocks[busNum] = clock;
        } else if (key == "camera") {
            // The previous camera is checked while its pointer is still valid, before the push
            // below.
            finish();
            const std::uint32_t serial = toUnsigned(l.number, l.at(1));
            if (serial == 0) fail(l.number, "serial number 0");
            if (!serials.insert(serial).second)
                fail(l.number, "serial number " + std::to_string(serial) + " given twice");
            bus.cameras.push_back(modelDescription("Flea2 FL2G-50S5M", serial));
            camera = &bus.cameras.back();
            cameraLine = l.number;
            cameraHasKeys = false;
        } else if (!camera) {
            fail(l.number, "\"" + key + "\" outside a camera");
        } else if (key == "model") {
            // A model replaces every field but serial and bus, so any key set earlier would be
            // lost. This also refuses a second model line.
            if (cameraHasKeys) fail(l.number, "model comes first in a camera");
            if (l.rest.empty()) fail(l.number, "model needs a name");
            *camera = modelDescription(l.rest, camera->serial, camera->bus);
            cameraHasKeys = true;
        } else {
            parseCameraKey(l, *camera, baseDir);
            cameraHasKeys = true;
        }
    }
    // No "camera" line follows the last camera, so it is checked here.
    finish();
    return bus;
}

BusDescription loadBusDescription(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read bus description \"" + path + "\"");
    std::ostringstream text;
    text << in.rdbuf();
    // Image paths are relative to the description's own directory: "sim/bus.txt" gives "sim", and
    // a bare file name gives ".".
    const auto slash = path.find_last_of('/');
    return parseBusDescription(text.str(),
                               slash == std::string::npos ? "." : path.substr(0, slash));
}

const char* defaultBusDescriptionText()
{
    return "# Two Flea2 FL2G-50S5M cameras on bus 0: the set-up a measuring run uses\n"
           "# without hardware. Format: see platform/camsim/CameraDescription.h.\n"
           "camera 7340001\n"
           "  model Flea2 FL2G-50S5M\n"
           "camera 7340002\n"
           "  model Flea2 FL2G-50S5M\n";
}

BusDescription defaultBusDescription()
{
    return parseBusDescription(defaultBusDescriptionText());
}

}  // namespace camsim
