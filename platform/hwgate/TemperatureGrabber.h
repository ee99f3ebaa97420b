#pragma once

#include <boost/shared_ptr.hpp>
#include <boost/tuple/tuple.hpp>

#include "platform/hwgate/TemperatureGrabberCB.h"

// Temperatures of the cameras of a sensor, by camera index (0 or 1), in the
// unit of the image samples' temperatures (degrees Celsius). A grabber reads
// them every period once started, and after each reading sets its read
// status and tells its receiver. The conversion (factor, then offset) is
// what the grabber applies to the raw readings of devices that need one.
// Not thread-safe: one thread drives a grabber. Destroyed through its own
// type (held by shared pointers made from it).
class TemperatureGrabber {
public:
    enum ReadStatus {
        RS_BothRead = 0,
        RS_Cam0Failed = 1,
        RS_Cam1Failed = 2,
        RS_BothFailed = 3,
    };

    virtual void startGrab(unsigned long periodMs) = 0;
    virtual void stopGrab() = 0;
    virtual bool isGrabbing() const = 0;
    virtual bool isTemperatureAvailable(unsigned int camIdx) const = 0;
    virtual double getTemperature(unsigned int camIdx) const = 0;

    void setCB(boost::shared_ptr<TemperatureGrabberCB> cb) { _pCB = cb; }
    boost::shared_ptr<TemperatureGrabberCB> getCB() const { return _pCB; }
    // (factor, offset): temperature = factor * raw + offset.
    void setTemperatureConversion(const boost::tuples::tuple<double, double>& conversion)
    {
        _conversion = conversion;
    }
    boost::tuples::tuple<double, double> getTemperatureConversion() const { return _conversion; }
    unsigned int getReadStatus() const { return _nReadStatus; }

protected:
    TemperatureGrabber() = default;
    TemperatureGrabber(const TemperatureGrabber&) = default;
    TemperatureGrabber& operator=(const TemperatureGrabber&) = default;
    ~TemperatureGrabber() = default;

    // One of ReadStatus: bit 0 camera 0 failed, bit 1 camera 1 failed.
    void setReadStatus(unsigned int status) { _nReadStatus = status; }

private:
    boost::shared_ptr<TemperatureGrabberCB> _pCB;
    boost::tuples::tuple<double, double> _conversion{1.0, 0.0};
    unsigned int _nReadStatus = RS_BothRead;
};
