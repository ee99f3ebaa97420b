/*
 * Stores and loads the buzz sequence of one kind as registry values: a count, and one short text
 * per buzz. Reading and writing both go through openKind, which walks down to the subkey of the
 * kind, and each path ends with that key closed, by close() on success or closeIfOpen on failure.
 * buzzText and parseBuzz are the two directions of the same text form and must change together.
 */
#include "settings/BuzzParam.h"

#include <string>

#include "settings/DirectorySettings.h"
#include "settings/PrefStoreLogger.h"
#include "settings/TextReader.h"

namespace {

const char* const s_wandGen2Key = "WandGen2";
const char* const s_nbBuzzValue = "NbBuzz";
const char* const s_buzzValue = "Buzz";

const char* kindName(BuzzParamTypes type)
{
    switch (type) {
        case BuzzSuccess:
            return "BuzzSuccess";
        case BuzzFailed:
            return "BuzzFailed";
        case BuzzVisible:
            return "BuzzVisible";
        case BuzzNotVisible:
            return "BuzzNotVisible";
    }
    // Reached only for a number outside the enum, such as a cast 7, which gives "Unknown buzz kind
    // 7".
    PREFSTORE_THROW("Unknown buzz kind " + std::to_string(static_cast<int>(type)));
}

void closeIfOpen(DirectorySettings& settings)
{
    if (settings.getOpenKey().isNull()) return;
    try {
        settings.close();
    } catch (...) {
        // The error being handled matters more.
    }
}

// Opens the key of the kind; on failure the store's key is closed again.
void openKind(DirectorySettings& settings, BuzzParamTypes type)
{
    // The kind is turned into a name before open(), so an unknown kind fails before this function
    // opens anything.
    try {
        const char* kind = kindName(type);
        settings.open();
        settings.openKey(s_wandGen2Key);
        settings.openKey(kind);
    } catch (...) {
        closeIfOpen(settings);
        throw;
    }
}

std::string buzzText(const BuzzPrms& buzz)
{
    // Intensity 500, frequency 200 and duration 80 give "I500 F200 D80".
    return "I" + std::to_string(buzz.intensity) + " F" + std::to_string(buzz.frequency) + " D" +
           std::to_string(buzz.duration);
}

// One number of a buzz text, with an optional sign, within 16 bits.
bool readBuzzNumber(TextReader& in, uint16_t& value)
{
    // Reading into 32 bits first lets the range test see the real number: 70000 is refused here,
    // whereas a direct cast to 16 bits would turn it into 4464.
    std::int32_t v = 0;
    if (!in.readSigned(v) || v < 0 || v > 0xFFFF) return false;
    value = static_cast<uint16_t>(v);
    return true;
}

BuzzPrms parseBuzz(const std::string& text)
{
    BuzzPrms buzz{};
    TextReader in(text);
    // What follows the duration is ignored.
    if (!(!text.empty() && text[0] == 'I' && in.readChar('I') &&
          readBuzzNumber(in, buzz.intensity) && in.readChar('F') &&
          readBuzzNumber(in, buzz.frequency) && in.readChar('D') &&
          readBuzzNumber(in, buzz.duration)))
        PREFSTORE_THROW("Incorrect buzz code " + text);
    return buzz;
}

}  // namespace

void readBuzzParam(DirectorySettings& settings, BuzzParamTypes type, std::vector<BuzzPrms>& buzzes)
{
    openKind(settings, type);
    try {
        // Kept apart from the second try block because a failure here is rethrown, with the
        // caller's list still untouched.
        settings.checkValue(s_nbBuzzValue, 0);
    } catch (...) {
        closeIfOpen(settings);
        throw;
    }
    buzzes.clear();
    try {
        // The caller's list is filled only after the last text is parsed and the key is closed, so
        // a failing close() also gives an empty list.
        std::vector<BuzzPrms> read;
        const int count = settings.getValueInt(s_nbBuzzValue);
        for (int i = 0; i < count; ++i)
            read.push_back(parseBuzz(settings.getValueStr(s_buzzValue + std::to_string(i))));
        settings.close();
        buzzes = std::move(read);
    } catch (...) {
        // The error has logged itself; the sequence is all or nothing.
        buzzes.clear();
        closeIfOpen(settings);
    }
}

void saveBuzzParam(DirectorySettings& settings, BuzzParamTypes type,
                   const std::vector<BuzzPrms>& buzzes)
{
    openKind(settings, type);
    try {
        // Values beyond the new size are not removed: saving two buzzes over five leaves "Buzz2"
        // to "Buzz4" in place, and readBuzzParam passes over them because the count is then 2.
        for (std::size_t i = 0; i < buzzes.size(); ++i)
            settings.setValue(s_buzzValue + std::to_string(i), buzzText(buzzes[i]));
        const int count = static_cast<int>(buzzes.size());
        settings.setValue(s_nbBuzzValue, count);
        settings.close();
    } catch (...) {
        closeIfOpen(settings);
        throw;
    }
}
