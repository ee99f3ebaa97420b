#pragma once

#include <cstdint>

// What the bridge and the settings call on the probe driver. The driver
// installs itself; without one the calls go nowhere and the site cookie is 0.
namespace tvp {

class DriverLink {
public:
    virtual ~DriverLink() = default;

    // E_DEVICE_STATUS_READY 0, _NOT_READY 2, _INACCURATE 3.
    virtual void NotifyDeviceStatus(int status) = 0;
    virtual void NotifyConnectionLost() = 0;
    // The active tip's diameter in mm (unscaled).
    virtual void SetDiameter(double diameter) = 0;
    virtual void ModeSet(int mode) = 0;
    // The host units factor (host units per mm); answers 1.
    virtual int UnitsSet(double factor) = 0;
    // The global interface table cookie of the host object handed to the
    // plug-in at its load (the settings store); 0 when none.
    virtual std::uint32_t PluginSiteCookie() const = 0;
};

// Null uninstalls. The driver outlives every call made through it.
void installDriverLink(DriverLink* driver);
DriverLink* driverLink();

}  // namespace tvp
