#pragma once

#include <boost/shared_ptr.hpp>
#include <cstdint>

#include "platform/hwgate/DeviceHandler.h"

class DataHandler;
class ProbeDataCoder;
class ProbeHandler;

// Base of every probe device variant. Before its hardware is created a
// variant is given its roles: the data role (a data handler of each probe's
// memory and the coder over it, per probe id) and the user-interface role
// (the probe handler). Creating the hardware ends with createUIHandler, which
// sets the hardware-created flag; while it is set the roles cannot change;
// clearHdw clears it. A role change refused is thrown (Error on "Probe").
//
// Destroyed through the variant's own type: holders keep a variant by a
// shared pointer made from it. Runs on one thread; nothing is locked.
class ProbeDevices : public DeviceHandler {
public:
    ProbeDevices();
    ProbeDevices(const ProbeDevices& other);
    ProbeDevices& operator=(const ProbeDevices& other);

    void initDevice() override {}
    void findDevice() override {}
    void resetDevice() override {}
    void testDevice() override {}
    bool isInitialized() const override { return false; }
    bool isDeviceAvailable() const override { return false; }
    virtual void createUIHandler();
    // The data handler of that probe's memory and its coder, the coder being
    // the handler's receiver.
    virtual void createDataHandler(unsigned long probeId) = 0;
    virtual void clearDataHandler(unsigned long probeId) = 0;
    // Variants also drop their handlers and coders, each coder's receiver
    // cleared first.
    virtual void clearHdw();
    virtual bool isDataHandlerKnown(unsigned long probeId) const = 0;
    virtual boost::shared_ptr<DataHandler> getDataHandler(unsigned long probeId) const = 0;
    virtual boost::shared_ptr<ProbeDataCoder> getDataCoder(unsigned long probeId) const = 0;
    virtual boost::shared_ptr<ProbeHandler> getProbeHandler() const = 0;

    void handleData(bool on);
    void handleUI(bool on);
    bool isDataHandled() const { return (_nRoles & kDataRole) != 0; }
    bool isUIHandled() const { return (_nRoles & kUIRole) != 0; }
    bool isHdwCreated() const { return _bHdwCreated; }

protected:
    enum Role : std::uint32_t { kDataRole = 0x1, kUIRole = 0x2 };

    ~ProbeDevices();

    std::uint32_t _nRoles = 0;
    bool _bHdwCreated = false;
};
