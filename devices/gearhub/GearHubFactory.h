#pragma once

#include <boost/shared_ptr.hpp>

#include "devices/gearhub/GearHubTypes.h"

class DirectorySettings;
class ProbeDevices;
class SensorDevices;

// Makes the device objects of GearHub, one per variant, each held by a
// shared pointer made from its concrete type, and serves the operations
// that only one variant has.
class GearHubFactory {
public:
    virtual ~GearHubFactory() = default;

    virtual boost::shared_ptr<SensorDevices> makeSensorDevice(SensorDeviceTypes type) = 0;
    virtual boost::shared_ptr<ProbeDevices> makeProbeDevice(ProbeDeviceTypes type) = 0;
    // setParam of the first-generation sensor device.
    virtual void setMk1Params(SensorDevices& mk1, unsigned int port, unsigned char address) = 0;
    // handleParameters of the wireless probe device.
    virtual void handleParameters(ProbeDevices& wireless, DirectorySettings& settings) = 0;
};

// The variants built so far; another choice raises
// "GearHub::createHdw variant not available " and its number.
class GearHubDefaultFactory : public GearHubFactory {
public:
    boost::shared_ptr<SensorDevices> makeSensorDevice(SensorDeviceTypes type) override;
    boost::shared_ptr<ProbeDevices> makeProbeDevice(ProbeDeviceTypes type) override;
    void setMk1Params(SensorDevices& mk1, unsigned int port, unsigned char address) override;
    void handleParameters(ProbeDevices& wireless, DirectorySettings& settings) override;
};
