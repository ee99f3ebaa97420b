#pragma once

#include <boost/shared_ptr.hpp>

#include "platform/hwgate/TrigSigCmderCB.h"

// The base unit's trigger-signal (flash) commander. Each operation starts a
// command and returns; its answer comes once, later, through the callback.
// Pulse widths are in the commander's unit; kCurrentPulseWidth (all 32 bits
// set) keeps the current width.
class TrigSigCmder {
public:
    static constexpr unsigned long kCurrentPulseWidth = 0xFFFFFFFFul;

    virtual ~TrigSigCmder() = default;

    // Whether the signal is being sent continuously.
    virtual bool isMultishotTriggering() const = 0;
    virtual void oneshot(unsigned long pulseWidth) = 0;
    virtual void startMultishot(unsigned long pulseWidth) = 0;
    virtual void stopMultishot(unsigned long pulseWidth) = 0;
    virtual void setSigPulseWidth(unsigned long pulseWidth) = 0;
    virtual unsigned long getSigPulseWidth() const = 0;
    virtual void setCB(const boost::shared_ptr<TrigSigCmderCB>& cb) = 0;
};
