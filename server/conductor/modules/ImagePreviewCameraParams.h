#pragma once

#include <cstdint>

class GearHub;
class ImagePreviewSettings;
class ImageSample;
class OmbrelDetection;

namespace oapm {

// One camera's parameters in the image preview. Shutters in units of the
// camera's time base, time bases in microseconds.
struct CamPreviewParams {
    std::int32_t lDefaultGain = 0;
    std::int32_t lGainVisible = 0;
    std::int32_t lGainMax = 0;
    std::int32_t lGainMin = 0;
    std::uint16_t usDefaultShutter = 0;
    std::uint16_t usShutter = 0;
    std::uint16_t usShutterTimeBase = 0;
    std::uint16_t usShutterMax = 0;
    std::uint16_t usShutterMin = 0;
};

// The image preview's two parameter sets (detection: the cameras' defaults;
// visible: a long shutter adapted to a target grey level) and the rules
// that compute them. Server main thread only.
class ImagePreviewCameraParams {
public:
    // Video device types of the device manager.
    enum { Bcam1394 = 0, FlyCapture = 1 };

    // The target grey level and its tolerance.
    void init(const ImagePreviewSettings& settings);

    // The shutter bringing the mean grey level toward the target; the gain
    // comes back unchanged. A time base of 0 keeps the shutter (logged).
    void adaptShutterAndGain(double dGreyLevelMean, unsigned short usShutter,
                             unsigned short usShutterTimeBase, double dShutterOffset,
                             unsigned short usShutterMax, unsigned short usShutterMin, long usGain,
                             long usGainMax, long usGainMin, unsigned short& usNewShutter,
                             long& usNewGain) const;

    // The longest visible exposure, 64 000 us, in time-base units, unless
    // the camera's own maximum is smaller (or the time base is 0).
    static std::uint16_t shutterMax(std::uint16_t timeBase, unsigned long cameraMax);

    // The visible shutter and gains from the cameras' limits just read.
    void computeVisible(int videoType);
    // The visible shutter after both cameras' shutters were adapted.
    void afterAdaptation(int videoType);

    // The default gains, the detection shutters and the frame rate at start.
    void getInitialParams(const GearHub& hub, const OmbrelDetection& detection);
    // The cameras' limits, then the visible shutter and gains.
    void readVisible(const GearHub& hub);
    // The visible or the detection set into the default streaming
    // parameters of the acquisition. The visible set switches the frame
    // rate off on camera 0 (and on camera 1 when it does not follow a
    // trigger), the detection set on again, camera 0's at its initial rate.
    void setVisibleParams(GearHub& hub, bool autoExposure) const;
    void setInitialParams(GearHub& hub, bool autoExposure) const;

    // Mean of the sample's 8-bit pixels; false without an image or with an
    // empty one.
    static bool greyLevelMean(const ImageSample& sample, double& mean);

    bool _bFrameRateUnavailable = true;
    double _dInitialFrameRate = 0.0;
    CamPreviewParams _camParams[2];
    std::uint32_t _uiShutterVisible = 0;
    double _dGreyLevelMean = 150.0;
    double _dGreyLevelTolerance = 10.0;
    double _dShutterOffset[2] = {0.0, 0.0};
};

}  // namespace oapm
