#pragma once

#include <boost/shared_ptr.hpp>
#include <string>

#include "devices/gearhub/GearHubCB.h"
#include "frame/RBProbe.h"

class GearHub;

namespace oapm {

// Base of the process modules: receives the device events of the device
// manager and the probe events of the probe model, every one ignored by
// default. Destroyed through a pointer of the module's own type.
class Action : public GearHubCB, public RBProbeCB {
public:
    explicit Action(boost::shared_ptr<GearHub> gearHub);
    Action(const Action& other) = default;
    Action& operator=(const Action& other) = default;

    void onSensorFound() override {}
    void onSensorFailed() override {}
    void onSensorDataKnown(bool) override {}
    void onSensorDataSaved() override {}
    void onSensorDataError() override {}
    void onProbeStreamOpened(bool) override {}
    void onVideoReady() override {}
    void onVideoFailed() override {}
    void onImages(grabMaster::GrabParams&, const ImageSample&, const ImageSample&) override {}
    virtual bool canBeDestroyed() const { return false; }
    virtual void clearCB(bool) = 0;
    virtual void reset() = 0;
    // Raises "pProbe.get() != NULL" for an empty pointer, keeping the held one.
    virtual void setProbe(boost::shared_ptr<RBProbe> pProbe);
    virtual void removeProbe();
    virtual int getStatus() const { return -1; }
    // The text a module writes before ending itself on an error.
    const std::string& getErrorText() const { return _sError; }

    void onLoadProbe() override {}
    void onButton(unsigned long, ButtonsStatus, ButtonsEvents) override {}
    void onChangeProbe() override {}
    void onNoProbe() override {}
    void onLowBattery(unsigned long, unsigned short) override {}

    // The server program's way of ending the current module.
    static void setAutoDestroyFunc(void (*func)(int));

protected:
    ~Action() = default;
    // Calls _onSepuku, or logs when the server program set none.
    static void autoDestroy(int code);

    std::string _sError = "unknown error";
    boost::shared_ptr<GearHub> _pGearHub;
    boost::shared_ptr<RBProbe> _pProbe;
    static void (*_onSepuku)(int);
};

}  // namespace oapm
