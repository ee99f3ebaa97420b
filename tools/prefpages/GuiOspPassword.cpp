/*
 * Encodes typed passwords with a repeating table of shifts and finds the user level whose stored
 * code equals the current encoded password.
 */
#include "tools/prefpages/GuiOspPassword.h"

namespace {

constexpr std::size_t kMinimumPasswordLength = 6;

}  // namespace

std::string GuiOspPassword::getUserLevel(int) const { return std::string(); }

void GuiOspPassword::setUserPasswd(const std::string& passwd) { _sPasswd = passwd; }

std::string GuiOspPassword::codeString(const std::string& text) const
{
    std::string coded(text.size(), '\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The cast keeps characters above 127 from counting as negative. "ab" becomes "di": 97 + 3
        // = 100 and 98 + 7 = 105.
        const unsigned sum = static_cast<unsigned char>(text[i]) + kPasswordShifts[i % kPasswordShifts.size()];
        coded[i] = static_cast<char>(static_cast<unsigned char>(sum & 0xFFu));
    }
    return coded;
}

void GuiOspPassword::forceUserLevel(int level) { setUserPasswd(getUserLevel(level)); }

OmbrelUserLevel GuiOspPassword::getPasswdUserLevel()
{
    // Tested before the loop, so an empty password cannot match a level whose code is empty.
    if (_sPasswd.size() < kMinimumPasswordLength) return USER_LEVEL_0;
    for (int level = 0; level < kUserLevelCount; ++level)
        if (getUserLevel(level) == _sPasswd) return static_cast<OmbrelUserLevel>(level);
    return USER_LEVEL_0;
}
