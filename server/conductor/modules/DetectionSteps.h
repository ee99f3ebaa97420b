#pragma once

#include <bitset>
#include <boost/array.hpp>
#include <boost/shared_ptr.hpp>
#include <memory>
#include <string>
#include <vector>

#include "detection/DetectionFrame.h"

class OmbrelDetection;

// What the process modules' processors use of the detection engine, and no
// more: one image pair's detection with the search lists, and its results.
// The modules reach the engine through it, so that a processor's logic can be
// driven by scripted results. Server main thread only.
class DetectionSteps {
public:
    using TargetSearchList = DetectionFrame::TargetSearchList;
    using DetectedTargets = DetectionFrame::DetectedTargets;
    using RbDetectedTargets = DetectionFrame::RbDetectedTargets;
    using Blobs = DetectionFrame::Blobs;

    virtual ~DetectionSteps() = default;

    // True when a camera is dazzled; may change the shutter in `params`.
    virtual bool detect(grabMaster::GrabParams& params, const ImageSample& image0,
                        const ImageSample& image1) = 0;
    virtual bool shouldShutterChange() const = 0;
    // Bits: 0 identified, 1 pose valid, 2 in the volume, 3 between the
    // depth planes. Pose: roll, pitch, yaw (rad), x, y, z (mm, sensor frame).
    virtual std::bitset<4> getRbDetection(std::string rbId, unsigned int& nbTargets,
                                          boost::array<double, 6>& pose,
                                          std::vector<std::bitset<7>>& targets) = 0;
    virtual const DetectedTargets& getDetectedTargets() const = 0;
    virtual const RbDetectedTargets& getRbDetectedTargets() = 0;
    virtual std::bitset<7> getTgtDetection(std::string tgtId, boost::array<double, 3>& position,
                                           bool& shared) = 0;
    virtual void getBlobs(Blobs& blobs0, Blobs& blobs1) = 0;
    virtual void setMaxTargetAngle(const unsigned short& degrees) = 0;
    // One flag per body, 1 for the probe.
    virtual void setSearchList(std::vector<boost::shared_ptr<Rb::Stiffset>> rigidBodies,
                               const std::vector<std::bitset<1>>& process) = 0;
    virtual void setSearchList(TargetSearchList targets) = 0;
    virtual void clearRbSearchList() = 0;
    virtual void clearTgtSearchList() = 0;
    virtual void enableLogs(bool on) = 0;
    virtual void setImageLogPath(std::string folder) = 0;
    virtual const CameraAdaptation& getCamAdapt(CamIdx camId) const = 0;
};

// The steps run by the engine itself; the engine outlives them.
std::shared_ptr<DetectionSteps> engineSteps(OmbrelDetection& engine);
