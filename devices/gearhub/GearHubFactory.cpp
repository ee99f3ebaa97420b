/*
 * Builds the sensor or probe object for a requested type and forwards two operations that a single
 * concrete class offers, after a dynamic_cast has confirmed that class. A type without a class
 * here ends in GEARHUB_THROW, so the makers do not return null.
 */
#include "devices/gearhub/GearHubFactory.h"

#include <string>

#include "devices/eyetalvik/SV2Devices.h"
#include "devices/eyemk1/SMk1Devices.h"
#include "devices/eyemock/EyeMock.h"
#include "devices/gearhub/GearHubLogger.h"
#include "devices/probe/ProbeDevices.h"
#include "devices/wandgen2/PV2Devices.h"
#include "devices/wandmk1/PMk1Devices.h"
#include "devices/wandmock/PSimuDevices.h"
#include "sensor/SensorDevices.h"

boost::shared_ptr<SensorDevices> GearHubDefaultFactory::makeSensorDevice(SensorDeviceTypes type)
{
    if (type == SDTTalvik) return boost::shared_ptr<talvik::SV2Devices>(new talvik::SV2Devices);
    if (type == SDTMk1) return boost::shared_ptr<v1::SMk1Devices>(new v1::SMk1Devices);
    if (type == SDTSimu) return boost::shared_ptr<EyeMock>(new EyeMock);
    // SDTNone lands here, giving a text that ends in "available 3". The macro throws, so no return
    // is needed after it.
    GEARHUB_THROW("GearHub::createHdw variant not available " + std::to_string(type));
}

boost::shared_ptr<ProbeDevices> GearHubDefaultFactory::makeProbeDevice(ProbeDeviceTypes type)
{
    if (type == PDTMk1) return boost::shared_ptr<v1::PMk1Devices>(new v1::PMk1Devices);
    // Although typed as the base, the pointer remembers PV2Devices for deletion, because it is
    // constructed from that type.
    if (type == PDTTalvik) return boost::shared_ptr<ProbeDevices>(new PV2Devices);
    if (type == PDTSimu) return boost::shared_ptr<PSimuDevices>(new PSimuDevices);
    GEARHUB_THROW("GearHub::createHdw variant not available " + std::to_string(type));
}

void GearHubDefaultFactory::setMk1Params(SensorDevices& mk1, unsigned int port,
                                         unsigned char address)
{
    // The pointer form yields null for another class, so a mismatch raises the factory's error and
    // not std::bad_cast.
    auto* device = dynamic_cast<v1::SMk1Devices*>(&mk1);
    if (!device) GEARHUB_THROW("GearHub::createHdw variant not available " + std::to_string(SDTMk1));
    device->setParam(port, address);
}

void GearHubDefaultFactory::handleParameters(ProbeDevices& wireless, DirectorySettings& settings)
{
    // A match returns here, so the throw below is reached just for another class.
    if (auto* pv2 = dynamic_cast<PV2Devices*>(&wireless)) return pv2->handleParameters(settings);
    GEARHUB_THROW("GearHub::createHdw variant not available " + std::to_string(PDTTalvik));
}
