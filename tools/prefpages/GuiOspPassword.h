#pragma once

#include <array>
#include <string>

#include "tools/prefpages/OmbrelUserLevel.h"

// The shifts that codeString adds to the characters of a password, position
// i taking shift i modulo 10. They are part of the stored form of the level
// codes (the user settings hold the codes so encoded), not a key: every
// component that encodes or compares codes uses this one table.
constexpr std::array<unsigned char, 10> kPasswordShifts = {3, 7, 1, 9, 4, 6, 2, 8, 5, 11};

// The user access lock: the operator's password in its encoded form, mapped
// to a user level by comparing it with the stored code of each level, which
// a derived class supplies (the base has none: every password is level 0).
// A password shorter than 6 characters is level 0 whatever it matches.
// Neither the password nor its code is ever logged.
class GuiOspPassword {
public:
    GuiOspPassword() = default;
    GuiOspPassword(const GuiOspPassword& other) = default;
    GuiOspPassword& operator=(const GuiOspPassword& other) = default;
    ~GuiOspPassword() = default;

    // The stored code of a level; empty in the base.
    virtual std::string getUserLevel(int level) const;
    // Takes an encoded password as the current one.
    virtual void setUserPasswd(const std::string& passwd);
    // The encoded form of a typed text (as long as the text; a sum that wraps
    // to 0 gives a NUL inside).
    virtual std::string codeString(const std::string& text) const;
    // The current password becomes the stored code of `level`.
    virtual void forceUserLevel(int level);
    // The lowest level whose code equals the current password; level 0 for
    // none or a password under 6 characters. Worked out at each call.
    virtual OmbrelUserLevel getPasswdUserLevel();

    std::string getUserPasswd() const { return _sPasswd; }

private:
    std::string _sPasswd;
};
