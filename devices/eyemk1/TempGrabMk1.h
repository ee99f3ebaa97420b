#pragma once

#include <cstdint>

#include "platform/hwgate/TemperatureGrabber.h"
#include "serial/OmbrelEyesBase.h"

namespace v1 {

// The temperatures of the two cameras as the camera base unit at a logical
// address reads them: a burst of readings of each camera every period, the
// mean of each burst converted (factor, then offset). One onTemperatureRead
// (true) follows each pair of good bursts of both cameras; a failed burst
// clears both and gives onTemperatureRead (false).
class TempGrabMk1 : public TemperatureGrabber, public OmbrelEyesBaseCB {
public:
    explicit TempGrabMk1(unsigned char logicalAddress);
    TempGrabMk1(const TempGrabMk1&) = default;
    TempGrabMk1& operator=(const TempGrabMk1&) = default;
    ~TempGrabMk1() override = default;

    void setBurstCount(unsigned short count);
    void setBurstDelay(unsigned int delayMs) { _nBurstDelay = delayMs; }

    void startGrab(unsigned long periodMs) override;
    void stopGrab() override;
    bool isGrabbing() const override { return _bGrabbing; }
    bool isTemperatureAvailable(unsigned int index) const override;
    double getTemperature(unsigned int index) const override;

    using OmbrelEyesBaseCB::onCmdSuccessful;
    using OmbrelEyesBaseCB::onConnectionError;
    void onHardwareReset() override {}
    void onCmdSuccessful(int id, osc::BaseDataType type) override;
    void onConnectionError(int id, osc::BaseDataType type) override;

protected:
    OmbrelEyesBase& base() const;

private:
    void onReading(unsigned int camera);
    void onFailedReading(unsigned int camera, const char* what);
    void checkIndex(unsigned int index) const;

    unsigned char _nLogicalAddress;
    std::uint16_t _nBurstCount = 0;
    std::uint32_t _nBurstDelay = 0;
    double _fTemperature[2];
    bool _bReceived[2] = {false, false};
    bool _bGrabbing = false;
};

}  // namespace v1
