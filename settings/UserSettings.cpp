#include "settings/UserSettings.h"

#include <log4cplus/logger.h>

#include <mutex>

#include "settings/PrefStoreLogger.h"
#include "settings/SettingsArchive.h"
#include "settings/TextReader.h"

namespace {

std::mutex& defaultCodeMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::string& defaultCodeStore()
{
    static std::string code;
    return code;
}

// Scrambler of the archived codes: a 15-bit linear congruential sequence
// restarted for every code, seeded by the code's length.
class CodeScrambler {
public:
    explicit CodeScrambler(std::int32_t length)
        : _state(static_cast<std::uint32_t>(length) * 2654435761u + 12345u)
    {
    }
    std::uint32_t next()
    {
        _state = _state * 1103515245u + 12345u;
        return (_state >> 16) & 0x7FFFu;
    }

private:
    std::uint32_t _state;
};

}  // namespace

const std::int32_t UserSettings::_nbLevels;

void UserSettings::setDefaultAccessCode(const std::string& code)
{
    std::lock_guard<std::mutex> lock(defaultCodeMutex());
    defaultCodeStore() = code;
}

std::string UserSettings::defaultAccessCode()
{
    std::lock_guard<std::mutex> lock(defaultCodeMutex());
    return defaultCodeStore();
}

UserSettings::UserSettings() : _beepOnShot(true)
{
    const std::string code = defaultAccessCode();
    for (std::int32_t level = 1; level < _nbLevels; ++level) _sUserLevels[level] = code;
}

UserSettings::~UserSettings() = default;

void UserSettings::checkLevel(std::int32_t level)
{
    if (level < 0 || level >= _nbLevels)
        PREFSTORE_THROW("level is out of bounds" + std::to_string(level));
}

std::string UserSettings::getUserLevel(std::int32_t level) const
{
    checkLevel(level);
    return _sUserLevels[level];
}

void UserSettings::setUserLevel(std::int32_t level, std::string code)
{
    checkLevel(level);
    _sUserLevels[level] = std::move(code);
}

std::string UserSettings::toString() const
{
    std::string text = _beepOnShot ? "1" : "0";
    for (const std::string& code : _sUserLevels) {
        text += ' ';
        text += code.empty() ? std::string(" ") : code;
        text += 'a';
    }
    return text;
}

void UserSettings::fromString(const std::string& str)
{
    TextReader in(str);
    const char* failure = nullptr;
    std::array<std::string, _nbLevels> codes;
    if (!in.readFlag(_beepOnShot)) {
        failure = "(beep switch)";
    } else {
        static const char* const s_codeFailures[_nbLevels] = {
            "(code of level 0)", "(code of level 1)", "(code of level 2)", "(code of level 3)",
            "(code of level 4)"};
        for (std::int32_t level = 0; level < _nbLevels && !failure; ++level)
            if (!in.readText(codes[level], 'a')) failure = s_codeFailures[level];
        if (!failure && !in.atEnd()) failure = "(text after the last code)";
    }
    if (!failure) {
        _sUserLevels = codes;
        return;
    }
    // The text holds access codes: only the failing element is named.
    g_prefStoreLogger.log(log4cplus::ERROR_LOG_LEVEL,
                          std::string("Input string for UserSettings not recognized ") + failure,
                          __FILE__, __LINE__);
}

void UserSettings::copy(const Settings& other)
{
    const UserSettings& o = sameClass<UserSettings>(&other, "UserSettings");
    _beepOnShot = o._beepOnShot;
    _sUserLevels = o._sUserLevels;
}

bool UserSettings::differs(const Settings& other) const
{
    const UserSettings* o = ofClass<UserSettings>(&other);
    return !o || _beepOnShot != o->_beepOnShot || _sUserLevels != o->_sUserLevels;
}

template <class Archive>
void UserSettings::serialize(Archive& ar, unsigned int)
{
    PREFSTORE_BASE_ITEM(ar);
    PREFSTORE_ITEM(ar, _beepOnShot);
    for (std::string& code : _sUserLevels) {
        std::int32_t nbC = static_cast<std::int32_t>(code.size());
        ar& BOOST_SERIALIZATION_NVP(nbC);
        if (nbC < 0) nbC = 0;
        CodeScrambler scrambler(nbC);
        std::string loaded;
        for (std::int32_t i = 0; i < nbC; ++i) {
            std::uint32_t sc = 0;
            if (Archive::is_saving::value)
                sc = static_cast<std::uint32_t>(
                         static_cast<std::int32_t>(static_cast<signed char>(code[i]))) +
                     scrambler.next();
            ar& BOOST_SERIALIZATION_NVP(sc);
            if (Archive::is_loading::value)
                loaded += static_cast<char>((sc - scrambler.next()) & 0xFFu);
        }
        if (Archive::is_loading::value) code = loaded;
    }
}

PREFSTORE_ARCHIVE_BODY(UserSettings)
