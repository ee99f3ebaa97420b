#pragma once

#include <bitset>
#include <boost/array.hpp>
#include <boost/shared_ptr.hpp>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/eyebits/CamIdx.h"

class CameraAdaptation;
class VolumeChecker;
class CamData;
class SensorDesc;
class ImageSample;
class CameraProcessingSettings;
class Detector2DSettings;
class Detector3DSettings;
class RBEditSettings;
namespace ttool {
class CorrectTemperatureUV;
class CorrectTemperatureXYZ;
}  // namespace ttool
namespace rc {
class ResidualCorrection;
}
namespace tgt {
class TargetFilter;
}
namespace Rb {
class Stiffset;
}
namespace grabMaster {
class GrabParams;
}

// Status of one 2D blob in the blob lists of a detector.
enum BlobStatus : int {
    BlobSingle = 0,               // in no epipolar couple
    BlobPaired = 1,               // in a couple that was not triangulated
    BlobInVolume = 2,             // triangulated inside the volume and the limits
    BlobOutOfVolume = 3,          // triangulated outside the measuring volume
    BlobOutOfPlanes = 4,          // triangulated outside the position limits
    BlobRbTarget = 5,             // identified target of a rigid body
    BlobRbTargetOutOfVolume = 6,  // as 5, outside the measuring volume
    BlobRbTargetOutOfPlanes = 7,  // as 5, outside the position limits
};

// Abstract base of the per-frame detector: the measuring volume and the
// exposure regulators of both cameras (the owner's, held by reference), the
// temperature and residual corrections and the 2D target filters of each
// camera (shared with the detector's localizer), the temperature correction
// of the stereo sensor, the target search list and the per-frame results.
//
// Rigid-body status bits: 0 identified, 1 pose valid, 2 in the volume, 3
// between the clipping planes. Target status bits of a rigid body: 0
// identified, 1 in the volume, 2 between the planes; the others are the
// detector's.
//
// Threads: every operation on the caller's thread; no lock. Per-camera
// operations take CamIdx 0 or 1 and refuse any other with "Bad CamIdx".
class DetectionFrame {
public:
    using TargetSearchList = std::map<std::string, std::pair<boost::array<double, 3>, std::string>>;
    using DetectedTargets = std::vector<std::pair<boost::array<double, 3>, std::bitset<7>>>;
    using RbDetectedTargets = std::vector<std::pair<boost::array<double, 3>, std::string>>;
    using Blobs = std::vector<std::pair<boost::array<double, 2>, BlobStatus>>;

    // The volume checker and both regulators must outlive the frame.
    DetectionFrame(VolumeChecker& volumeChecker, CameraAdaptation& camAdaptation0,
                   CameraAdaptation& camAdaptation1, bool multiThread);
    DetectionFrame(const DetectionFrame&) = delete;
    DetectionFrame& operator=(const DetectionFrame&) = delete;

    // Camera 0's regulator for 0, camera 1's for 1; "...Bad CamIdx " + index
    // otherwise.
    CameraAdaptation& getCameraParamsAdjust(CamIdx camId) const;

    virtual void setParams(RBEditSettings& settings);
    virtual void setParams(Detector3DSettings& settings);
    virtual void setParams(Detector2DSettings& settings);
    virtual void setParams(CameraProcessingSettings& settings);
    virtual void setMaxTargetAngle(const unsigned short& degrees);
    virtual void setCamData(CamIdx camId, const CamData& data);
    virtual void setSensor(const SensorDesc& sensor);
    virtual void checkData(const SensorDesc& sensor);
    virtual void tcEnable(bool on);
    virtual bool tcEnabled() const;
    virtual void tcDefine(CamIdx camId, boost::array<double, 10> model);
    virtual void rcEnable(bool on);
    virtual bool rcEnabled() const;
    virtual void rcClean();
    virtual void rcDefine(CamIdx camId);
    virtual void f2dDefine(CamIdx camId, boost::array<double, 5> ellipse);
    virtual void initAllIsSet();
    virtual const CameraAdaptation& getCamAdapt(CamIdx camId) const;
    virtual boost::shared_ptr<ttool::CorrectTemperatureUV> getTC(CamIdx camId) const;
    virtual boost::shared_ptr<rc::ResidualCorrection> getRC(CamIdx camId) const;
    virtual boost::shared_ptr<tgt::TargetFilter> getTF(CamIdx camId) const;
    virtual void setSearchList(std::vector<boost::shared_ptr<Rb::Stiffset>> rigidBodies,
                               const std::vector<std::bitset<1>>& process) = 0;
    virtual void setSearchList(TargetSearchList targets);
    virtual void clearRbSearchList();
    virtual void clearTgtSearchList();
    virtual bool regulateShutter() const { return _bRegulateShutter; }
    virtual bool shouldShutterChange() const { return _bShouldShutterChange; }
    virtual bool detect(grabMaster::GrabParams& gp, const ImageSample& img0,
                        const ImageSample& img1) = 0;
    virtual std::bitset<4> getRbDetection(std::string rbId, unsigned int& nbTargets,
                                          boost::array<double, 6>& pose,
                                          std::vector<std::bitset<7>>& targets) = 0;
    virtual std::bitset<7> getTgtDetection(std::string tgtId, boost::array<double, 3>& position,
                                           bool& shared) = 0;
    virtual const DetectedTargets& getDetectedTargets() const;
    virtual const RbDetectedTargets& getRbDetectedTargets();
    virtual void getBlobs(Blobs& blobs0, Blobs& blobs1) = 0;
    virtual void setDefaultShutter(grabMaster::GrabParams& gp);
    virtual void setResiduals(CamIdx camId, const std::string& fileU, const std::string& fileV);
    virtual bool checkResiduals() const;
    virtual void enableLogs(bool on) { _bLogsEnabled = on; }
    virtual bool areLogsEnabled() const { return _bLogsEnabled; }

protected:
    // The derived detector is deleted through its own type.
    ~DetectionFrame();

    virtual bool adaptShutter(grabMaster::GrabParams& gp, unsigned long shutter0,
                              unsigned long shutter1) = 0;
    virtual std::bitset<4> getRbStatus(std::string rbId, std::set<unsigned long>& couples) = 0;
    virtual void identifyTargets() = 0;
    virtual void logDetectionStatus(unsigned long frame) = 0;
    virtual void logDetailledDetectionInfo(unsigned long frame) = 0;

    // Throws "Bad CamIdx" unless camId is 0 or 1.
    static void checkCamIdx(CamIdx camId);
    // The body's status; none set for a body not looked for.
    std::bitset<4> rbStatusOf(const std::string& rbId) const;

    bool _bLogsEnabled = true;
    VolumeChecker& _volumeChecker;
    TargetSearchList _tgtSearchList;
    double _dConfusedTargetsThreshold = 2.0;
    std::map<std::string, std::vector<std::bitset<7>>> _rbTargetsStatus;
    std::map<std::string, std::bitset<4>> _rbStatus;
    std::map<std::string, unsigned int> _rbNbIdentifiedTargets;
    std::map<std::string, std::bitset<7>> _tgtStatus;
    std::map<std::string, unsigned int> _tgtIndex;
    DetectedTargets _detectedTargets;
    RbDetectedTargets _rbDetectedTargets;
    bool _bRegulateShutter = false;
    bool _bShouldShutterChange = false;
    CameraAdaptation& _camAdaptation0;
    CameraAdaptation& _camAdaptation1;
    boost::shared_ptr<ttool::CorrectTemperatureUV> _tcUV[2];
    boost::shared_ptr<ttool::CorrectTemperatureXYZ> _tcXYZ;
    boost::shared_ptr<rc::ResidualCorrection> _rc[2];
    boost::shared_ptr<tgt::TargetFilter> _tf[2];
    bool _bMultiThread;
};
