#pragma once

#include <string>

#include "comm/doortalk/OAToUCB.h"

// Application-control events (messages 4, 9, 10, 11, 12, 17, 21), passed to
// the client core.
class OAToMetroUCB : public oisa::OAToUCB {
public:
    void onIdentify(bool ok, IdentificationError code) override;
    void onActionAccept(OAData::Actions action, OAData::Accept accept) override;
    // The wire's flag says dynamic; the core keeps the static flag.
    void onReferenceFrame(const std::string& name, bool dynamic) override;
    void onInfoAction(OAData::Actions action, int state) override;
    void onModeSet(OAData::OmbrelMode mode) override;
    void onObjectToDetectSet(std::string name, bool ok, OAData::SetDetectResult result) override;
    void onFrequencySet(double frequency) override;
};
