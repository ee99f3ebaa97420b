#pragma once

// Receiver of a temperature grabber: one call per reading of the cameras,
// ok when every camera served was read (the grabber's read status tells
// which failed). Does nothing by default; destroyed through its own type.
class TemperatureGrabberCB {
public:
    virtual void onTemperatureRead(bool /*ok*/) {}

protected:
    TemperatureGrabberCB() = default;
    TemperatureGrabberCB(const TemperatureGrabberCB&) = default;
    TemperatureGrabberCB& operator=(const TemperatureGrabberCB&) = default;
    ~TemperatureGrabberCB() = default;
};
