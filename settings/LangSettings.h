#pragma once

#include <string>

#include "settings/Settings.h"

// Language of the texts and the directory of the language files. Every field
// is common.
class LangSettings : public Settings {
public:
    LangSettings();
    LangSettings(const LangSettings& other) = default;
    LangSettings& operator=(const LangSettings& other) = default;
    ~LangSettings() override;

    // "<language>; <data path>;"
    std::string toString() const override;
    void fromString(const std::string& str) override;

    std::string _sLanguage;  // "EN", "FR" (the settings tool accepts "DE" too)
    std::string _sDataPath;  // directory of the language files

protected:
    void copy(const Settings& other) override;
    bool differs(const Settings& other) const override;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, unsigned int version);
};
