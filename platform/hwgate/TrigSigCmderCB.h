#pragma once

// Answers of the base unit's trigger-signal commander: one per operation,
// later, on the thread that serves its owner's window. The first argument is
// the pulse width of the answer, in the commander's unit. Every answer does
// nothing by default.
class TrigSigCmderCB {
public:
    TrigSigCmderCB() = default;
    TrigSigCmderCB(const TrigSigCmderCB&) = default;
    TrigSigCmderCB& operator=(const TrigSigCmderCB&) = default;
    virtual ~TrigSigCmderCB() = default;

    virtual void onOneshot(unsigned long /*pulseWidth*/, bool /*bSuccess*/) {}
    virtual void onStartMultishot(unsigned long /*pulseWidth*/, bool /*bSuccess*/) {}
    virtual void onStopMultishot(unsigned long /*pulseWidth*/, bool /*bSuccess*/) {}
    virtual void onSetSigPulseWidth(unsigned long /*pulseWidth*/, bool /*bSuccess*/) {}
};
