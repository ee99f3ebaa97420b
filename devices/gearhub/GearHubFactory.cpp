#include "devices/gearhub/GearHubFactory.h"

#include <string>

#include "devices/gearhub/GearHubLogger.h"
#include "devices/probe/ProbeDevices.h"
#include "sensor/SensorDevices.h"

boost::shared_ptr<SensorDevices> GearHubDefaultFactory::makeSensorDevice(SensorDeviceTypes type)
{
    GEARHUB_THROW("GearHub::createHdw variant not available " + std::to_string(type));
}

boost::shared_ptr<ProbeDevices> GearHubDefaultFactory::makeProbeDevice(ProbeDeviceTypes type)
{
    GEARHUB_THROW("GearHub::createHdw variant not available " + std::to_string(type));
}

void GearHubDefaultFactory::setMk1Params(SensorDevices&, unsigned int, unsigned char)
{
    GEARHUB_THROW("GearHub::createHdw variant not available " + std::to_string(SDTMk1));
}

void GearHubDefaultFactory::handleParameters(ProbeDevices&, DirectorySettings&)
{
    GEARHUB_THROW("GearHub::createHdw variant not available " + std::to_string(PDTTalvik));
}
