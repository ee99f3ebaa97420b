#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "settings/Settings.h"

// Settings of an automatic light: its server, the port of each of its 13
// items and a printer name. Every field is common.
class OCAutoLightSettings : public Settings {
public:
    static const std::size_t s_itemCount = 13;

    OCAutoLightSettings();
    OCAutoLightSettings(const OCAutoLightSettings& other) = default;
    OCAutoLightSettings& operator=(const OCAutoLightSettings& other) = default;
    ~OCAutoLightSettings() override;

    // Throws Error when _itemPort does not hold 13 entries.
    std::string toString() const override;
    // The item ports change only when the whole text is recognised.
    void fromString(const std::string& str) override;
    void setFrom(const Settings* other, bool common, bool hardware, bool compensation) override;
    void diffFrom(const Settings* other, bool& common, bool& hardware,
                  bool& compensation) const override;

    std::uint32_t _nCommPort;              // port of the light server
    std::string _sServerAddress;           // address of the light server
    std::vector<std::uint32_t> _itemPort;  // port of item i at i, 13 entries
    std::string _sPrinterName;

protected:
    void copy(const Settings& other) override;
    bool differs(const Settings& other) const override;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, unsigned int version);
    void checkItemPorts() const;
};
