#pragma once

#include "platform/hwgate/ProbeHandler.h"
#include "serial/OProbeServer.h"

class OmbrelProbeBase;

namespace v1 {

// The probe handler of the first-generation probes: turns the probe
// registry's button, wake-up and shut-down events into the receiver's
// notifications (button codes 0, 1, 2 are indices 1, 2, 0), lights the
// current probe's LED after a measurement and beeps on visibility changes.
// Probe ids are the logical addresses 0 to 7; ProbeHandler::kNoProbe is
// none. Main thread only.
class PHMk1 : public ProbeHandler, public OPServerCB {
public:
    PHMk1();
    PHMk1(const PHMk1&) = default;
    PHMk1& operator=(const PHMk1&) = default;
    ~PHMk1() override;

    void setCurrentProbe(unsigned long id) override;
    void attachProbeToDongle() const override;
    void listenExcl(unsigned long id) override;
    void listenAllItems() override;
    // Green (ok) or red LED of the current probe for 300 ms.
    void notifyMeasured(bool ok) override;
    // Three tones; blocks for their duration (175 or 450 ms).
    void notifyVisibleState(bool visible) override;
    bool isProbeDefined() const override;

    bool isValid(unsigned char id) override;
    void onReleaseButton(unsigned char id) override;
    void onPrevButton(unsigned char id) override;
    void onNextButton(unsigned char id) override;
    void onUnknownButton(unsigned char id) override;
    void onButtonEventClick(unsigned char id, unsigned short button) override;
    void onButtonEventLongPress(unsigned char id, unsigned short button) override;
    void onButtonEventReleasePress(unsigned char id, unsigned short button) override;
    void onDefineInitSequence(unsigned char) override {}
    void onInitialize(unsigned char) override {}
    void onWakeUp(unsigned char id, bool connected) override;
    void onShutdown(unsigned char id) override;
    void onNoProbeFound() override;

protected:
    bool isInputAllowed(unsigned long id) const;
    // "PHMk1::probe() no current probeId" without a current probe.
    boost::shared_ptr<OmbrelProbeBase> probe() const;

private:
    enum class Press { Click, LongPress, Release };
    void onButtonEvent(const char* name, Press kind, unsigned char id, unsigned short button);
};

}  // namespace v1
