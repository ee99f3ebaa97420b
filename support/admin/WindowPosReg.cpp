/*
 * Remembers the position and size of named windows and keeps them in the registry between runs. In
 * memory, _windows maps a name to an index and _slots holds four numbers per index: x, y, width,
 * height. setProp and getProp work on memory alone; readWinPos and saveWinPos exchange it with a
 * sub-key named after the screen resolution, one string "x:y:w:h" per window.
 */
#include "support/admin/WindowPosReg.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <boost/regex.hpp>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/win/Desktop.h"
#include "platform/win/Registry.h"
#include "support/admin/AdminLogger.h"
#include "support/admin/WendrixProductReg.h"

namespace admin {

namespace {

// Value names of at most 79 characters are read.
constexpr std::size_t kMaxValueName = 79;

// The registry key of the positions: current user, software, PARAMS, write
// mode; the version level is 0.0 unless the version text has two numbers.
WendrixProductReg makeStore(const std::string& product, const std::string& versionText)
{
    WendrixProductReg store;
    store.setProduct(product);
    unsigned version = 0, release = 0, update = 0;
    // "2.1" and "2.1.7" both lead to the level "2.1", whereas "2" yields one number only and falls
    // back to "0.0".
    if (decodeVersion(versionText, version, release, update) >= 2)
        store.setVersion(version, release);
    else
        store.setVersion(0, 0);
    store.setRange(WendrixProductReg::CURRENT_USER);
    store.setNature(WendrixProductReg::SOFTWARE);
    store.setDomain(WendrixProductReg::PARAMS);
    // Write mode makes open() and openKey() create what is missing, so reading before anything was
    // saved finds an empty key instead of throwing.
    store.setModeReadOnly(false);
    return store;
}

// A decimal number of the stored text; false when it does not fit an int.
bool toInt(const std::string& text, int& value)
{
    // strtoll sets errno on failure but does not clear it on success, so an old ERANGE would be
    // taken for a new one.
    errno = 0;
    char* end = nullptr;
    const long long n = std::strtoll(text.c_str(), &end, 10);
    // Two limits: ERANGE catches what exceeds long long, the comparisons what exceeds int, such as
    // "3000000000".
    if (errno == ERANGE || n < INT_MIN || n > INT_MAX) return false;
    value = static_cast<int>(n);
    return true;
}

}  // namespace

WindowPosReg::WindowPosReg(const std::string& productName, const std::string& productVersion)
    : _sProductName(productName), _sProductVersion(productVersion)
{
}

WindowPosReg::WindowPosReg(const WindowPosReg& other) = default;

WindowPosReg& WindowPosReg::operator=(const WindowPosReg& other) = default;

WindowPosReg::~WindowPosReg() = default;

void WindowPosReg::SetProductName(const std::string& name)
{
    _sProductName = name;
}
std::string WindowPosReg::GetProductName() const
{
    return _sProductName;
}
void WindowPosReg::SetProductVersion(const std::string& version)
{
    _sProductVersion = version;
}
std::string WindowPosReg::GetProductVersion() const
{
    return _sProductVersion;
}

// For an unknown name it returns false and leaves the four outputs untouched, so a caller can
// preset its defaults.
bool WindowPosReg::getProp(const std::string& name, int& x, int& y, int& w, int& h) const
{
    LOG4CPLUS_TRACE(g_adminLogger, "WindowPosReg::getProp begin");
    bool bRet = false;
    const auto it = _windows.find(name);
    if (it != _windows.end()) {
        // Four numbers per window: index 2 starts at slot 8.
        const std::size_t slot = static_cast<std::size_t>(it->second) * 4;
        x = _slots[slot];
        y = _slots[slot + 1];
        w = _slots[slot + 2];
        h = _slots[slot + 3];
        // A window that would lie (nearly) outside the work area comes back at the origin.
        const win::DesktopRect area = win::desktopMetrics().workArea;
        // The 10 is a margin in pixels. With a work area from 0 to 1920, x = -100 and w = 105 end
        // at 5, and 5 - 10 is below 0, so the window is moved. Only the returned position changes;
        // the size and the stored numbers stay.
        if (x + w - 10 < area.left || x - 10 > area.right || y + h - 10 < area.top ||
            y - 10 > area.bottom) {
            x = 0;
            y = 0;
        }
        bRet = true;
    }
    LOG4CPLUS_TRACE(g_adminLogger, "WindowPosReg::getProp end (bRet= " << (bRet ? 1 : 0) << ")");
    return bRet;
}

void WindowPosReg::setProp(const std::string& name, int x, int y, int w, int h)
{
    LOG4CPLUS_TRACE(g_adminLogger, "WindowPosReg::setProp begin");
    const auto it = _windows.find(name);
    if (it == _windows.end()) {
        // The size before the insertion is the new index, and it matches the four numbers appended
        // next. Map and vector must therefore grow together; erasing an entry from one would make
        // indexes collide or point at the wrong numbers.
        _windows.emplace(name, static_cast<int>(_windows.size()));
        _slots.insert(_slots.end(), {x, y, w, h});
    } else {
        const std::size_t slot = static_cast<std::size_t>(it->second) * 4;
        _slots[slot] = x;
        _slots[slot + 1] = y;
        _slots[slot + 2] = w;
        _slots[slot + 3] = h;
    }
    LOG4CPLUS_TRACE(g_adminLogger, "WindowPosReg::setProp end");
}

// Gives "X1920Y1080" on a screen of that size. Each resolution thus has its own set of positions,
// and the metrics are asked for anew on each call.
std::string WindowPosReg::buildNameFromResolution() const
{
    LOG4CPLUS_TRACE(g_adminLogger, "WindowPosReg::buildNameFromResolution begin");
    const win::DesktopMetrics metrics = win::desktopMetrics();
    const std::string name =
        "X" + std::to_string(metrics.screenWidth) + "Y" + std::to_string(metrics.screenHeight);
    LOG4CPLUS_TRACE(g_adminLogger,
                    "WindowPosReg::buildNameFromResolution end (res = " << name << ")");
    return name;
}

// Adds to what is in memory and clears nothing. A failure to open the keys reaches the caller as
// Error.
bool WindowPosReg::readWinPos()
{
    LOG4CPLUS_TRACE(g_adminLogger, "WindowPosReg::readWinPos begin");
    WendrixProductReg store = makeStore(_sProductName, _sProductVersion);
    store.open();
    store.openKey(buildNameFromResolution());

    static const boost::regex expression(
        "(\\-?[0-9]+)(:)(\\-?[0-9]+)(:)(\\-?[0-9]+)(:)(\\-?[0-9]+)", boost::regex::perl);
    const win::RegKey key = store.getOpenKey();
    win::RegValue value;
    for (std::uint32_t index = 0; win::regEnumValue(key, index, value) == win::RegStatus::Ok;
         ++index) {
        if (value.name.size() > kMaxValueName) break;
        // getValueStr throws on values that are not strings, so they have to be passed over first.
        if (value.type != win::RegValueType::String) continue;
        const std::string text = store.getValueStr(value.name);
        boost::smatch match;
        bool matched = false;
        // Boost's matcher can throw when a match becomes too complex; that must not skip the
        // close() below.
        try {
            matched = boost::regex_match(text, match, expression);
        } catch (const std::exception&) {
            LOG4CPLUS_ERROR(g_adminLogger, "function 'regex_match' failed");
            break;
        }
        int numbers[4];
        // Groups 2, 4 and 6 are the colons, so the numbers are in 1, 3, 5 and 7. A text of another
        // form, or with a number too large for int, is skipped and the reading goes on.
        if (!matched || !toInt(match[1], numbers[0]) || !toInt(match[3], numbers[1]) ||
            !toInt(match[5], numbers[2]) || !toInt(match[7], numbers[3]))
            continue;
        // A window already in memory wins over the registry, so a position set before the reading
        // is kept.
        if (_windows.count(value.name) == 0)
            setProp(value.name, numbers[0], numbers[1], numbers[2], numbers[3]);
    }

    store.close();
    store.setModeReadOnly(true);
    LOG4CPLUS_TRACE(g_adminLogger, "WindowPosReg::readWinPos end (bRet = " << 1 << ")");
    return true;
}

bool WindowPosReg::saveWinPos()
{
    LOG4CPLUS_TRACE(g_adminLogger, "WindowPosReg::saveWinPos begin");
    WendrixProductReg store = makeStore(_sProductName, _sProductVersion);
    store.open();
    store.openKey(buildNameFromResolution());

    // Writes the numbers as setProp stored them, in the form that the expression in readWinPos
    // accepts, for instance "10:-20:300:400". Registry values of windows not in memory are left as
    // they are.
    for (const auto& [name, slotNumber] : _windows) {
        const std::size_t slot = static_cast<std::size_t>(slotNumber) * 4;
        const std::string text =
            std::to_string(_slots[slot]) + ":" + std::to_string(_slots[slot + 1]) + ":" +
            std::to_string(_slots[slot + 2]) + ":" + std::to_string(_slots[slot + 3]);
        // The Error is caught here so that the key still gets closed; the windows after the
        // failing one are not written.
        try {
            store.setValue(name, text);
        } catch (const Error&) {
            LOG4CPLUS_ERROR(g_adminLogger, "Error in enum of windows");
            break;
        }
    }

    store.close();
    store.setModeReadOnly(true);
    LOG4CPLUS_TRACE(g_adminLogger, "WindowPosReg::saveWinPos end (bRet = " << 1 << ")");
    return true;
}

}  // namespace admin
