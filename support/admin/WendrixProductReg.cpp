/*
 * Reads and writes one product's settings in the registry. The setters choose range, nature,
 * product, version, domain and mode; open() turns them into a path and walks it level by level,
 * and openKey() can go deeper. The value methods then work on the one key held in _hOpenKey until
 * close(). Setters called while a key is open take effect only at the next open. Failures leave as
 * Error on the "Admin" logger. The free functions at the end convert version and yes/no texts.
 */
#include "support/admin/WendrixProductReg.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <cctype>
#include <limits>
#include <vector>

#include "support/admin/AdminLogger.h"

namespace admin {

namespace {

// Second level of each path that open() builds; another text here would make it look under a
// different key, away from the values already stored.
const char* const kCompany = "Tolvane 3D";
const char* const kNotOpened = "Registery key not Opened";

const char* natureName(WendrixProductReg::Nature nature)
{
    return nature == WendrixProductReg::HARDWARE ? "HARDWARE" : "SOFTWARE";
}

const char* domainName(WendrixProductReg::DataDomain domain)
{
    return domain == WendrixProductReg::CONFIG ? "CONFIG" : "PARAMS";
}

// A piece of a version text: decimal digits only, within 32 bits.
bool toUnsigned(const std::string& piece, unsigned& number)
{
    // 64 bits wide, so that the range test after each digit comes before any overflow:
    // "4294967295" is accepted, and "4294967296" is refused at its last digit.
    unsigned long long value = 0;
    for (const char c : piece) {
        // The cast is needed because isdigit is undefined for negative char values.
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
        if (value > std::numeric_limits<std::uint32_t>::max()) return false;
    }
    number = static_cast<unsigned>(value);
    return !piece.empty();
}

}  // namespace

// Starts read-only on the machine-wide SOFTWARE branch, domain PARAMS, version 0.0.0, with no
// product name and no open key.
WendrixProductReg::WendrixProductReg()
    : _nAccessMask(KEY_READ_MASK),
      _eRange(LOCAL_MACHINE),
      _eNature(SOFTWARE),
      _eDomain(PARAMS),
      _nVersion(0),
      _nRelease(0),
      _nUpdate(0)
{
}

WendrixProductReg::WendrixProductReg(const WendrixProductReg& other) = default;

WendrixProductReg& WendrixProductReg::operator=(const WendrixProductReg& other) = default;

WendrixProductReg::~WendrixProductReg() = default;

void WendrixProductReg::setModeReadOnly(bool readOnly)
{
    // Replaces the whole mask, so the 32-bit view flag is dropped too and the next failed open
    // gets its second try again. A key that is already open keeps the access it was opened with.
    _nAccessMask = readOnly ? KEY_READ_MASK : KEY_ALL_ACCESS_MASK;
}

// The 32-bit view flag that a failed open adds leaves the mode as it was.
bool WendrixProductReg::isModeReadOnly() const
{
    return (_nAccessMask & ~KEY_WOW64_32KEY_FLAG) == KEY_READ_MASK;
}

void WendrixProductReg::setRange(Range range)
{
    _eRange = range;
}
WendrixProductReg::Range WendrixProductReg::getRange() const
{
    return _eRange;
}
void WendrixProductReg::setNature(Nature nature)
{
    _eNature = nature;
}
WendrixProductReg::Nature WendrixProductReg::getNature() const
{
    return _eNature;
}
void WendrixProductReg::setDomain(DataDomain domain)
{
    _eDomain = domain;
}
WendrixProductReg::DataDomain WendrixProductReg::getDomain() const
{
    return _eDomain;
}
void WendrixProductReg::setProduct(const std::string& product)
{
    _sProduct = product;
}
std::string WendrixProductReg::getProduct() const
{
    return _sProduct;
}

// Leaves the update number as it was.
void WendrixProductReg::setVersion(unsigned version, unsigned release)
{
    _nVersion = version;
    _nRelease = release;
}

void WendrixProductReg::setVersion(unsigned version, unsigned release, unsigned update)
{
    setVersion(version, release);
    _nUpdate = update;
}

void WendrixProductReg::getVRU(unsigned& version, unsigned& release, unsigned& update) const
{
    version = _nVersion;
    release = _nRelease;
    update = _nUpdate;
}

std::string WendrixProductReg::getVersion() const
{
    return std::to_string(_nVersion) + "." + std::to_string(_nRelease);
}

std::string WendrixProductReg::getFullVersion() const
{
    return getVersion() + "." + std::to_string(_nUpdate);
}

// Opens one level under `parent` into the open key: read-only mode opens an
// existing key for reading, write mode opens or creates it. A failure is tried
// once more in the 32-bit registry view, which the store then keeps; this
// store has a single view, so the retry repeats the same call.
void WendrixProductReg::openLevel(const win::RegKey& parent, const std::string& name)
{
    // Runs at most twice: a first failure sets the view flag and goes round again, a second one
    // finds it set and throws. Because the flag stays in the mask, a later level that fails throws
    // at once, until setModeReadOnly clears it.
    for (;;) {
        win::RegKey key;
        const win::RegStatus status =
            isModeReadOnly() ? win::regOpenKey(parent, name, win::RegAccess::Read, key)
                             : win::regCreateKey(parent, name, win::RegAccess::ReadWrite, key);
        if (status == win::RegStatus::Ok) {
            // Replaced on success only, so a failed level leaves the previous key in place for the
            // caller to deal with.
            _hOpenKey = key;
            return;
        }
        if (_nAccessMask & KEY_WOW64_32KEY_FLAG) ADMIN_THROW("Cannot open Registery " + name);
        _nAccessMask |= KEY_WOW64_32KEY_FLAG;
    }
}

// Needs a closed object. With product "P" and version 2.1 the levels are SOFTWARE, the maker, "P",
// "2.1" and PARAMS. In write mode missing levels are created on the way, and those made before a
// failure are not removed again.
void WendrixProductReg::open()
{
    if (!_hOpenKey.isNull()) ADMIN_THROW("Registery key already Opened");
    const win::RegKey root = win::RegKey::root(
        _eRange == CURRENT_USER ? win::RegRoot::CurrentUser : win::RegRoot::LocalMachine);
    const std::vector<std::string> levels{natureName(_eNature), kCompany, _sProduct, getVersion(),
                                          domainName(_eDomain)};
    win::RegKey parent = root;
    for (const auto& level : levels) {
        try {
            openLevel(parent, level);
        } catch (const Error&) {
            // Without this the last level reached would stay open, and the next open() would be
            // refused as already opened.
            _hOpenKey = win::RegKey();
            throw;
        }
        // openLevel has just stored the new key in _hOpenKey; it becomes the parent of the next
        // level.
        parent = _hOpenKey;
    }
}

// Moves the object one level down: from here on values are read and written in the sub-key. There
// is no step back up; the way to the upper key is close() and open().
void WendrixProductReg::openKey(const std::string& name)
{
    if (_hOpenKey.isNull()) ADMIN_THROW(kNotOpened);
    const win::RegKey parent = _hOpenKey;
    try {
        openLevel(parent, name);
    } catch (const Error&) {
        _hOpenKey = parent;  // the key that was open stays open
        throw;
    }
}

// Calling open() on the same object again needs _hOpenKey to be null after regCloseKey, as nothing
// is reset here.
void WendrixProductReg::close()
{
    if (_hOpenKey.isNull()) ADMIN_THROW(kNotOpened);
    if (win::regCloseKey(_hOpenKey) != win::RegStatus::Ok)
        ADMIN_THROW("Cannot close Registery Key");
}

win::RegKey WendrixProductReg::getOpenKey() const
{
    return _hOpenKey;
}

void WendrixProductReg::setValue(const std::string& name, const std::string& text)
{
    const win::RegStatus status = win::regSetString(_hOpenKey, name, text);
    if (status == win::RegStatus::Ok) return;
    // The status text goes to the log only; the Error that follows names the value but not the
    // cause.
    LOG4CPLUS_ERROR(g_adminLogger, "Cannot set Registery " << win::regStatusMessage(status));
    ADMIN_THROW("Cannot set Registery " + name + " to " + text);
}

// Stored as 32 unsigned bits, so -1 is written as 0xFFFFFFFF and getValueInt turns it back into
// -1.
void WendrixProductReg::setValue(const std::string& name, const int& value)
{
    const win::RegStatus status =
        win::regSetDword(_hOpenKey, name, static_cast<std::uint32_t>(value));
    if (status == win::RegStatus::Ok) return;
    LOG4CPLUS_ERROR(g_adminLogger, "Cannot set Registery " << win::regStatusMessage(status));
    ADMIN_THROW("Cannot set Registery " + name + " to " + std::to_string(value));
}

// Writes a default without touching a value that is there. The type is not looked at: if the name
// already holds a string, it stays, and getValueInt would throw on it.
void WendrixProductReg::checkValue(const std::string& name, int value)
{
    if (!exist(name)) setValue(name, value);
}

void WendrixProductReg::checkValue(const std::string& name, const std::string& text)
{
    if (!exist(name)) setValue(name, text);
}

// Exact, case-sensitive match of the value name, although lookups in the
// store itself ignore case.
bool WendrixProductReg::exist(const std::string& name)
{
    if (_hOpenKey.isNull()) ADMIN_THROW(kNotOpened);
    win::RegKeyInfo info;
    if (win::regQueryInfoKey(_hOpenKey, info) != win::RegStatus::Ok)
        ADMIN_THROW("Cannot query Registery Key Info " + name);
    win::RegValue value;
    for (std::uint32_t i = 0; i < info.valueCount; ++i) {
        // A failure in the middle of the list ends the search, and the name then counts as absent.
        if (win::regEnumValue(_hOpenKey, i, value) != win::RegStatus::Ok) break;
        if (value.name == name) return true;
    }
    return false;
}

int WendrixProductReg::getValueInt(const std::string& name)
{
    win::RegValue value;
    // Type and size are tested before the four bytes are indexed below.
    if (win::regQueryValue(_hOpenKey, name, value) != win::RegStatus::Ok ||
        value.type != win::RegValueType::Dword || value.data.size() != 4)
        ADMIN_THROW("Cannot get Registery Key " + name);
    // The bytes are stored lowest first: 2C 01 00 00 gives 0x12C, which is 300.
    const std::uint32_t n = std::uint32_t(value.data[0]) | std::uint32_t(value.data[1]) << 8 |
                            std::uint32_t(value.data[2]) << 16 | std::uint32_t(value.data[3]) << 24;
    return static_cast<int>(n);
}

std::string WendrixProductReg::getValueStr(const std::string& name)
{
    win::RegValue value;
    if (win::regQueryValue(_hOpenKey, name, value) != win::RegStatus::Ok ||
        value.type != win::RegValueType::String)
        ADMIN_THROW("Cannot get Registery Key " + name);
    const std::string bytes(value.data.begin(), value.data.end());
    // Cuts at the first NUL, so a stored terminator does not end up in the text; without a NUL,
    // find gives npos and the whole text is kept.
    return bytes.substr(0, bytes.find('\0'));
}

void WendrixProductReg::deleteKey(const std::string& name)
{
    if (_hOpenKey.isNull()) ADMIN_THROW(kNotOpened);
    if (win::regDeleteKey(_hOpenKey, name) != win::RegStatus::Ok)
        ADMIN_THROW("Cannot delete Registery Key " + name);
}

// Runs its own open() and close(), so no key may be open when it is called. Nature, product and
// version are used as they are set.
std::string WendrixProductReg::getCurrentVersion()
{
    const Range range = _eRange;
    const DataDomain domain = _eDomain;
    _eRange = LOCAL_MACHINE;
    _eDomain = CONFIG;
    open();
    const std::string text = getValueStr("VR");
    close();
    _eRange = range;
    _eDomain = domain;
    return text;
}

unsigned decodeVersion(const std::string& text, unsigned& version, unsigned& release,
                       unsigned& update)
{
    std::vector<unsigned> numbers;
    std::string piece;
    bool bad = false;
    // Ends the current piece. Empty pieces are skipped, so "2..1" and " 2.1 " both give 2 and 1.
    auto flush = [&] {
        if (piece.empty()) return;
        unsigned n = 0;
        if (toUnsigned(piece, n))
            numbers.push_back(n);
        else
            bad = true;
        piece.clear();
    };
    for (const char c : text) {
        if (c == '.' || c == ' ')
            flush();
        else
            piece += c;
    }
    // The last piece has no separator after it and would be lost without this call.
    flush();

    // One bad piece spoils the whole text: "2.1b" gives 0.0.0 although its 2 was readable. An
    // empty text also returns 0, but leaves the three outputs alone.
    if (bad) {
        LOG4CPLUS_ERROR(g_adminLogger, "Unable to decode version from " << text);
        version = release = update = 0;
        return 0;
    }
    if (numbers.size() > 0) version = numbers[0];
    if (numbers.size() > 1) release = numbers[1];
    if (numbers.size() > 2) update = numbers[2];
    return static_cast<unsigned>(numbers.size());
}

// The two texts differ in case, but convertToBool only looks for "YES", so both values survive the
// way there and back.
std::string convertFromBool(bool value)
{
    return value ? "YES" : "no";
}

bool convertToBool(const std::string& text)
{
    return text == "YES";
}

}  // namespace admin
