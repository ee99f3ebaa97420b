#pragma once

// Temperatures of the cameras of a sensor, by camera index (0 or 1), in the
// unit of the image samples' temperatures (degrees Celsius).
class TemperatureGrabber {
public:
    virtual ~TemperatureGrabber() = default;
    virtual bool isTemperatureAvailable(unsigned int camIdx) const = 0;
    virtual double getTemperature(unsigned int camIdx) const = 0;
};
