#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "settings/Settings.h"

// Access code of each of the five user levels of the operator's program and
// the beep on each shot. The codes are opaque texts here (the user interface
// stores them in its own coded form); the archive scrambles them. Every field
// is common.
//
// The default code of levels 1 to 4 is a deployment setting, in the stored
// form: the program sets it from its configuration with setDefaultAccessCode
// before it builds settings (empty until then). Nothing is built in.
class UserSettings : public Settings {
public:
    static const std::int32_t _nbLevels = 5;

    UserSettings();

    // Default code of levels 1 to 4 for the objects built from now on.
    static void setDefaultAccessCode(const std::string& code);
    static std::string defaultAccessCode();
    UserSettings(const UserSettings& other) = default;
    UserSettings& operator=(const UserSettings& other) = default;
    ~UserSettings() override;

    bool isBeepOn() const { return _beepOnShot; }
    void setBeepOn(bool on) { _beepOnShot = on; }

    // Code of a level 0 to 4; throws Error for another level.
    std::string getUserLevel(std::int32_t level) const;
    void setUserLevel(std::int32_t level, std::string code);

    // "<beep>" then " <code>a" per level; an empty code is one blank.
    std::string toString() const override;
    // An unrecognised text is logged (without its content) and changes no code.
    void fromString(const std::string& str) override;

protected:
    void copy(const Settings& other) override;
    bool differs(const Settings& other) const override;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, unsigned int version);
    static void checkLevel(std::int32_t level);

    bool _beepOnShot;
    std::array<std::string, _nbLevels> _sUserLevels;
};
