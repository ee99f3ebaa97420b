#pragma once

#include <cstdint>

#include "platform/hwgate/TrigSigCmder.h"
#include "serial/OmbrelEyesBase.h"

namespace v1 {

// The flash and camera trigger of the camera base unit at a logical address:
// each operation sends one command sequence (4 one-shot, 5 start multi-shot,
// 6 stop multi-shot, 7 set the pulse width) and its result comes back on the
// callback with the pulse width the unit reports.
class TrigCmdMk1 : public TrigSigCmder, public OmbrelEyesBaseCB {
public:
    explicit TrigCmdMk1(unsigned char logicalAddress);

    // Takes the unit's pulse width; not multi-shot.
    void init();

    bool isMultishotTriggering() const override { return _bMultishot; }
    void oneshot(unsigned long pulseWidth) override;
    void startMultishot(unsigned long pulseWidth) override;
    void stopMultishot(unsigned long pulseWidth) override;
    void setSigPulseWidth(unsigned long pulseWidth) override;
    unsigned long getSigPulseWidth() const override { return _nPulseWidth; }
    void setCB(const boost::shared_ptr<TrigSigCmderCB>& cb) override { _pCB = cb; }

    using OmbrelEyesBaseCB::onCmdSuccessful;
    using OmbrelEyesBaseCB::onConnectionError;
    void onHardwareReset() override { init(); }
    void onCmdSuccessful(int id, osc::BaseDataType type) override;
    void onConnectionError(int id, osc::BaseDataType type) override;

protected:
    OmbrelEyesBase& base() const;

private:
    enum Sequence : unsigned short { kOneshot = 4, kStartMulti = 5, kStopMulti = 6, kWidth = 7 };

    void send(Sequence id, unsigned long pulseWidth, const char* unknownWidth);
    void refreshWidth();

    unsigned char _nLogicalAddress;
    bool _bMultishot = false;
    std::uint32_t _nPulseWidth = 0xFFFFFFFFu;
    boost::shared_ptr<TrigSigCmderCB> _pCB;
};

}  // namespace v1
