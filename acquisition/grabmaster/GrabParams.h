#pragma once

#include <boost/optional.hpp>
#include <cstdint>
#include <string>

#include "acquisition/grabmaster/CamVideoCfg.h"
#include "support/eyebits/CamGUID.h"

namespace grabMaster {

// One grab request of the stereo acquisition control: once or continuously,
// how the cameras are triggered, each camera's configuration, how many images
// are averaged and how long to wait for one. Passed and stored by value.
class GrabParams {
public:
    // Fixed underlying type: a stored number outside the values is refused on
    // load, never held as a value the enumeration cannot take.
    enum GrabStatus : int { GS_Grab = 0, GS_Streaming = 1 };
    enum ShotMode : int { SM_Oneshot = 0, SM_Streaming = 1 };

    GrabParams();
    GrabParams(const GrabParams& other);
    GrabParams& operator=(const GrabParams& other);
    virtual ~GrabParams();

    void setId(const std::string& id) { _strId = id; }
    const std::string& getId() const { return _strId; }

    // Camera0 or Camera1; another id raises.
    CamVideoCfg& camVideoCfg(su::StereoCamId camId);
    const CamVideoCfg& camVideoCfg(su::StereoCamId camId) const;

    // The cameras are triggered by the base unit's trigger signal.
    void useSensorIntrinsicTrigSignal(bool use) { _bUseSensorIntrinsicTrigSig = use; }
    bool isSensorIntrinsicTrigSignalUsed() const { return _bUseSensorIntrinsicTrigSig; }

    // In the trigger commander's unit.
    void setFlashPulseWidth(unsigned long width)
    {
        _nFlashPulseWidth = static_cast<std::uint32_t>(width);
    }
    void ignoreFlashPulseWidth() { _nFlashPulseWidth.reset(); }
    bool isFlashPulseWidthIgnored() const { return !_nFlashPulseWidth; }
    unsigned long getFlashPulseWidth() const { return _nFlashPulseWidth.value_or(0); }

    void setGrabStatus(GrabStatus status) { _grabStatus = status; }
    GrabStatus getGrabStatus() const { return _grabStatus; }
    void setShotMode(ShotMode mode) { _shotMode = mode; }
    ShotMode getShotMode() const { return _shotMode; }

    // Longest wait for an image, milliseconds; not set: no time-out.
    void setAcqTimeout(unsigned long ms) { _nAcqTimeout = static_cast<std::uint32_t>(ms); }
    void ignoreAcqTimeout() { _nAcqTimeout.reset(); }
    bool isAcqTimeoutIgnored() const { return !_nAcqTimeout; }
    unsigned long getAcqTimeout() const { return _nAcqTimeout.value_or(0); }

    void setNbImgForMean(unsigned int n) { _nbImagesForMean = n; }
    unsigned int getNbImgForMean() const { return _nbImagesForMean; }

    // Milliseconds of the video server's chronometer: the start date while
    // the request runs, the time it took in the copies reported. Raises
    // while not available.
    bool isElapsedTimeAvailable() const { return _bElapsedTimeAvailable; }
    double getElapsedTime() const;
    // For the acquisition control.
    void setElapsedTime(double ms);

    // Instantiated for the boost XML and binary archives.
    template <class Archive>
    void serialize(Archive& archive, const unsigned int version);

private:
    std::string _strId;
    CamVideoCfg _camCfg[2];
    bool _bUseSensorIntrinsicTrigSig = false;
    boost::optional<std::uint32_t> _nFlashPulseWidth;
    GrabStatus _grabStatus = GS_Grab;
    ShotMode _shotMode = SM_Streaming;
    bool _bElapsedTimeAvailable = false;
    double _fElapsedTime = 0.0;
    boost::optional<std::uint32_t> _nAcqTimeout{3000u};
    unsigned int _nbImagesForMean = 1;
};

}  // namespace grabMaster
