#pragma once

#include <list>
#include <string>

#include "comm/doortalk/TipDBToUCB.h"

// Tip-database events (messages 55, 56, 58), passed to the client core.
class TipDBToMetroUCB : public oisa::TipDBToUCB {
public:
    void onTipListCal(std::list<ProbeTipProperties>& tips) override;
    // After every change the tip list is asked for again.
    void onTipAdded(const std::string& name, bool ok) override;
    void onTipDeleted(const std::string& name, bool ok) override;
    void onTipModified(const std::string& name, bool ok) override;
    void onTipActivated(const std::string& name, double diameter, bool calibrated,
                        bool active) override;
};
