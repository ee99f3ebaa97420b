#pragma once

// Detection results given by a test instead of found in images: a fake of
// the processors' detection steps (server/conductor/modules/DetectionSteps.h).
// The test sets, per frame, the dazzle flag, the shutter request, each
// rigid body's status bits, pose and identified count, the free targets and
// the targets of localised bodies; the fake records what the processor gave
// it (search lists, maximal target angle, log switches).

#include <bitset>
#include <map>
#include <string>
#include <vector>

#include "detection/CameraAdaptation.h"
#include "server/conductor/modules/DetectionSteps.h"

namespace testsupport {

class ScriptedDetection : public DetectionSteps {
public:
    struct Body {
        std::bitset<4> bits;
        boost::array<double, 6> pose{};  // roll, pitch, yaw (rad), x, y, z (mm)
        unsigned int nbTargets = 0;
        std::vector<std::bitset<7>> targets;
    };

    // Per frame.
    bool dazzled = false;
    bool shutterChange = false;
    std::map<std::string, Body> bodies;
    DetectedTargets freeTargets;
    RbDetectedTargets rbTargets;
    std::map<std::string, std::pair<boost::array<double, 3>, std::bitset<7>>> searched;
    Blobs blobs[2];

    // Recorded.
    int detections = 0;
    std::vector<boost::shared_ptr<Rb::Stiffset>> rbSearchList;
    std::vector<std::bitset<1>> rbSearchFlags;
    int rbSearchListsSet = 0;
    TargetSearchList tgtSearchList;
    int tgtSearchListsSet = 0;
    int rbSearchListCleared = 0;
    int tgtSearchListCleared = 0;
    unsigned short maxTargetAngle = 0;
    bool logsEnabled = false;
    std::string imageLogPath;

    // A body identified with a valid pose, in the volume and between the
    // planes (bits 0 to 3).
    static Body seen(const boost::array<double, 6>& pose, const char* bits = "1111",
                     unsigned int nbTargets = 5)
    {
        Body b;
        b.bits = std::bitset<4>(bits);
        b.pose = pose;
        b.nbTargets = b.bits[0] ? nbTargets : 0;
        return b;
    }

    bool detect(grabMaster::GrabParams&, const ImageSample&, const ImageSample&) override
    {
        ++detections;
        return dazzled;
    }
    bool shouldShutterChange() const override { return shutterChange; }
    std::bitset<4> getRbDetection(std::string rbId, unsigned int& nbTargets,
                                  boost::array<double, 6>& pose,
                                  std::vector<std::bitset<7>>& targets) override
    {
        const auto it = bodies.find(rbId);
        if (it == bodies.end()) {
            nbTargets = 0;
            targets.clear();
            return {};
        }
        nbTargets = it->second.nbTargets;
        pose = it->second.pose;
        targets = it->second.targets;
        return it->second.bits;
    }
    const DetectedTargets& getDetectedTargets() const override { return freeTargets; }
    const RbDetectedTargets& getRbDetectedTargets() override { return rbTargets; }
    std::bitset<7> getTgtDetection(std::string tgtId, boost::array<double, 3>& position,
                                   bool& shared) override
    {
        const auto it = searched.find(tgtId);
        shared = false;
        if (it == searched.end()) return {};
        position = it->second.first;
        return it->second.second;
    }
    void getBlobs(Blobs& blobs0, Blobs& blobs1) override
    {
        blobs0 = blobs[0];
        blobs1 = blobs[1];
    }
    void setMaxTargetAngle(const unsigned short& degrees) override { maxTargetAngle = degrees; }
    void setSearchList(std::vector<boost::shared_ptr<Rb::Stiffset>> rigidBodies,
                       const std::vector<std::bitset<1>>& process) override
    {
        rbSearchList = std::move(rigidBodies);
        rbSearchFlags = process;
        ++rbSearchListsSet;
    }
    void setSearchList(TargetSearchList targets) override
    {
        tgtSearchList = std::move(targets);
        ++tgtSearchListsSet;
    }
    void clearRbSearchList() override
    {
        rbSearchList.clear();
        rbSearchFlags.clear();
        ++rbSearchListCleared;
    }
    void clearTgtSearchList() override
    {
        tgtSearchList.clear();
        ++tgtSearchListCleared;
    }
    void enableLogs(bool on) override { logsEnabled = on; }
    void setImageLogPath(std::string folder) override { imageLogPath = std::move(folder); }
    const CameraAdaptation& getCamAdapt(CamIdx camId) const override
    {
        return camId == CamIdx0 ? _cam0 : _cam1;
    }

    // Regulators answered by getCamAdapt; a test may set their defaults.
    CameraAdaptation& cam(int index) { return index == 0 ? _cam0 : _cam1; }

private:
    CameraAdaptation _cam0, _cam1;
};

}  // namespace testsupport
