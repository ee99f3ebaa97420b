#pragma once

#include <vector>

#include "devices/dudovoz/BuzzPrms.h"
#include "devices/wandgen2/WandGen2CB.h"
#include "platform/hwgate/ProbeHandler.h"
#include "settings/BuzzParam.h"

// The probe handler of the wireless probe: attaches probes to the dongle,
// chooses whose events are heard, buzzes the current probe after a
// measurement or a change of visibility, and passes the probe events to its
// receiver. The four buzz sequences are shared by every PHV2 of the process;
// each buzz thread plays its own copy of one. Main thread only.
class PHV2 : public ProbeHandler, public WandGen2CB {
public:
    PHV2();
    PHV2(const PHV2& other);
    PHV2& operator=(const PHV2& other);
    ~PHV2();

    void setCurrentProbe(unsigned long id) override;
    void attachProbeToDongle() const override;
    void listenExcl(unsigned long id) override;
    void listenAllItems() override;
    void notifyMeasured(bool ok) override;
    void notifyVisibleState(bool visible) override;
    bool isProbeDefined() const override;

    // Replaces the kind's sequence (kinds 0 to 3; another raises).
    void setBuzz(BuzzParamTypes kind, std::vector<BuzzPrms> buzzes);
    // The kind's sequence now.
    static std::vector<BuzzPrms> getBuzz(BuzzParamTypes kind);

    void doBuzz();
    int buzzToLaunch() const { return -1; }
    bool buzzThreadMustStop() const { return true; }

    void _onProbeConnectionTimeOut(void* request) override;
    void _onProbeConnected(unsigned long probeId, void* request) override;
    void _onButton(unsigned long probeId, ButtonsEvents events, ButtonsStatus status) override;
    void _onLowBattery(unsigned long probeId, unsigned char level) override;
    void _onProbeShutDown(unsigned long probeId) override;
    void _onProbeWakeUp(unsigned long probeId, ButtonsEvents events,
                        ButtonsStatus status) override;

private:
    // False when the thread could not be started.
    bool launchBuzz(BuzzParamTypes kind);
};
