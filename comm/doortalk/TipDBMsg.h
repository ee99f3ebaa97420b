#pragma once

namespace oisa {

// Message ids of the TipDB service.
enum class TipDBMsg : int {
    DelTip = 50,
    ModTip = 51,
    GetTip = 52,
    ListTipsCal = 53,
    TipError = 54,
    TipAck = 55,
    TipActivated = 56,
    TipInfo = 57,
    TipListCal = 58,
    CalibrateTip = 59,
    ListTips = 61,
    TipList = 61,
    ActivateTip = 62,
    DefTip = 76,
};

}  // namespace oisa
