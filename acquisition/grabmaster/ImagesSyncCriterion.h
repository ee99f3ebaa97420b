#pragma once

class ImageSample;

namespace grabMaster {

// Decides whether an image of camera 0 and one of camera 1 belong to one
// exposure of the stereo head.
class ImagesSyncCriterion {
public:
    ImagesSyncCriterion() = default;
    ImagesSyncCriterion(const ImagesSyncCriterion&) = default;
    ImagesSyncCriterion& operator=(const ImagesSyncCriterion&) = default;
    virtual ~ImagesSyncCriterion() = default;
    virtual bool areImagesSynchronous(const ImageSample& camera0Sample,
                                      const ImageSample& camera1Sample) const = 0;
};

// Pairs by the cameras' hardware dates (ms, wrapping at 128000 ms with the
// IEEE-1394 cycle timer), optionally moved from the end to the start of each
// exposure by the shutter.
class ImagesSyncCriterionByHWDate : public ImagesSyncCriterion {
public:
    bool areImagesSynchronous(const ImageSample& camera0Sample,
                              const ImageSample& camera1Sample) const override;
    void setMaxDateInterval(double ms) { _fMaxDateInterval = ms; }
    double getMaxDateInterval() const { return _fMaxDateInterval; }
    void syncOnTimeShutterSubtracted(bool on) { _bShutterSubtracted = on; }
    bool isSyncedOnTimeShutterSubtracted() const { return _bShutterSubtracted; }

private:
    double _fMaxDateInterval = 0.4;
    bool _bShutterSubtracted = false;
};

// Pairs by the video server's software dates (ms).
class ImagesSyncCriterionBySWDate : public ImagesSyncCriterion {
public:
    bool areImagesSynchronous(const ImageSample& camera0Sample,
                              const ImageSample& camera1Sample) const override;
    void setMaxDateInterval(double ms) { _fMaxDateInterval = ms; }
    double getMaxDateInterval() const { return _fMaxDateInterval; }

private:
    double _fMaxDateInterval = 5.0;
};

}  // namespace grabMaster
