#include "devices/gearhub/GearHubFactory.h"

#include <string>

#include "devices/eyemk1/SMk1Devices.h"
#include "devices/gearhub/GearHubLogger.h"
#include "devices/probe/ProbeDevices.h"
#include "sensor/SensorDevices.h"

boost::shared_ptr<SensorDevices> GearHubDefaultFactory::makeSensorDevice(SensorDeviceTypes type)
{
    if (type == SDTMk1) return boost::shared_ptr<SensorDevices>(new v1::SMk1Devices);
    GEARHUB_THROW("GearHub::createHdw variant not available " + std::to_string(type));
}

boost::shared_ptr<ProbeDevices> GearHubDefaultFactory::makeProbeDevice(ProbeDeviceTypes type)
{
    GEARHUB_THROW("GearHub::createHdw variant not available " + std::to_string(type));
}

void GearHubDefaultFactory::setMk1Params(SensorDevices& mk1, unsigned int port,
                                         unsigned char address)
{
    auto* device = dynamic_cast<v1::SMk1Devices*>(&mk1);
    if (!device) GEARHUB_THROW("GearHub::createHdw variant not available " + std::to_string(SDTMk1));
    device->setParam(port, address);
}

void GearHubDefaultFactory::handleParameters(ProbeDevices&, DirectorySettings&)
{
    GEARHUB_THROW("GearHub::createHdw variant not available " + std::to_string(PDTTalvik));
}
