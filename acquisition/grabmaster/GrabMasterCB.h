#pragma once

#include <string>

#include "support/eyebits/CamGUID.h"

class ImageSample;

namespace grabMaster {

class GrabParams;

// What a grab error was.
enum GrabErrorKind {
    GE_ProcessingError = 0,
    GE_TrigSigCmderFailure = 1,
    GE_RegulationFailure = 2,
    GE_AcqTimeout = 3,
};

// Callbacks of the acquisition control, all called on its window's thread.
// Every request passed is the request concerned or a copy of it; in a stereo
// call the first sample is camera 0's. Every callback does nothing by default.
class GrabMasterCB {
public:
    GrabMasterCB() = default;
    virtual ~GrabMasterCB() = default;

    // Each image that passes the applier's integrity test, before it is judged.
    virtual void onImagePreprocess(const GrabParams&, const ImageSample&, su::StereoCamId) {}
    // Monoscopic: an image that does not complete the request.
    virtual void onImage(const GrabParams&, const ImageSample&) {}
    virtual void onCorruptImg(const GrabParams&, const ImageSample&, const ImageSample&) {}
    virtual void onCorruptImg(const GrabParams&, const ImageSample&) {}
    virtual void onGrabbed(const GrabParams&, const ImageSample&, const ImageSample&) {}
    virtual void onGrabbed(const GrabParams&, const ImageSample&) {}
    virtual void onGrabError(const GrabParams&, const ImageSample&, const ImageSample&,
                             GrabErrorKind, const std::string&)
    {
    }
    virtual void onGrabError(const GrabParams&, const ImageSample&, GrabErrorKind,
                             const std::string&)
    {
    }
    // Stereo: a pair that does not complete the request.
    virtual void onImages(const GrabParams&, const ImageSample&, const ImageSample&) {}
    // Once a second, images per second.
    virtual void onFrameRate(double) {}
};

}  // namespace grabMaster
