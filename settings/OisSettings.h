#pragma once

#include <cstdint>
#include <string>

#include "settings/Settings.h"

// How a user-side program reaches the tracker server and how the server is
// started. Lives on both sides of the TCP link; kept by the user side in its
// connection settings file ("configOSP.cfg" or "userOSP.cfg", binary archive).
// Every field is common.
class OisSettings : public Settings {
public:
    OisSettings();
    OisSettings(const OisSettings& other) = default;
    OisSettings& operator=(const OisSettings& other) = default;
    ~OisSettings() override;

    // "<language>; <serial port> <TCP port> <address>; <sensor id> <launch> <tip select>"
    std::string toString() const override;
    void fromString(const std::string& str) override;
    void setFrom(const Settings* other, bool common, bool hardware, bool compensation) override;
    void diffFrom(const Settings* other, bool& common, bool& hardware,
                  bool& compensation) const override;

    std::string _sLanguage;       // "EN" or "FR"
    bool _bLaunchServer;          // the user interface starts the server itself
    std::uint32_t _nCommPort;     // TCP port of the server
    std::string _sServerAddress;  // address of the server's computer
    std::uint8_t _nSensorId;      // address of the sensor on its serial link
    std::uint32_t _nSerialPort;   // COM port number of the sensor's base unit
    bool _allowTipSelect;         // the user side may choose the active stylus tip

protected:
    void copy(const Settings& other) override;
    bool differs(const Settings& other) const override;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, unsigned int version);
};
