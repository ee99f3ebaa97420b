#pragma once

#include <boost/shared_ptr.hpp>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "library/processing/math/MatrixTH.h"
#include "library/processing/math/Vector.h"
#include "scalebar/Tgt2DLocalizer.h"
#include "targets/detection/TargetLocalizer.h"

class IImage;

namespace rc {
class ResidualCorrection;
}
namespace smd {
class DistoCorrection;
}
namespace tgt {
class TargetFilter;
}
namespace ttool {
class CorrectTemperatureUV;
}

namespace sbc {

class RodGaugeCtrl;
class ScaleBar;
class ScaleBarObs;
class ScaleBarPairing;

// One stereo calibration of the camera head with scale bars: per image pair
// the targets of both cameras, the recognition of a bar, its sub-pixel
// observations and their 3D check; at the end the estimation of the rigid
// transform from camera 0 to camera 1, with a data log and a status report.
// findTargets may run on two threads at once for the two cameras; everything
// else on one thread.
class RodGaugeServer {
public:
    using ObsVect = std::vector<boost::shared_ptr<ScaleBarObs>>;

    RodGaugeServer();
    ~RodGaugeServer();
    RodGaugeServer(const RodGaugeServer&) = delete;
    RodGaugeServer& operator=(const RodGaugeServer&) = delete;

    void setNbBlobsMaxPerImage(unsigned int nb);
    unsigned int getNbBlobsMaxPerImage() const { return _nbBlobsMaxPerImage; }
    // Borrowed; not null.
    void setDistoCorrection(const smd::DistoCorrection* disto);
    // > 0.
    void setBinLabelIntensityThreshold(double threshold);
    double getBinLabelIntensityThreshold() const { return _binLabelIntensityThreshold; }
    // 1 Gauss, 2 ALSM, 3 Gauss-Canny, 4 tanh distance, for both localizers.
    void setSubPixelDetector(tgt::SubPixelMode mode);
    tgt::SubPixelMode getSubPixelDetector() const { return _spMode; }
    void setTemperatureCorrection(boost::shared_ptr<ttool::CorrectTemperatureUV> c0,
                                  boost::shared_ptr<ttool::CorrectTemperatureUV> c1);
    void setResidualCorrection(boost::shared_ptr<rc::ResidualCorrection> c0,
                               boost::shared_ptr<rc::ResidualCorrection> c1);

    void init(const Vector& cam0, const Vector& cam1);
    void initEval3D(const Vector& stereoParams, double zMin, double zMax, bool useLimits);
    void disableVolumeLimits() { _volumeLimits = false; }
    void clearAll();
    void initComputeData();

    // Camera 0 uses the first localizer, any other value the second.
    void findTargets(IImage* image, unsigned char camera, std::vector<Tgt2D>& targets,
                     bool& dazzled, tgt::TargetFilter* filter);
    bool findScaleBar(const ScaleBar* scaleBar, const std::string& poseId,
                      std::vector<Tgt2D>& targets0, std::vector<Tgt2D>& targets1,
                      std::vector<std::string>& ids0, std::vector<std::string>& ids1,
                      ObsVect& observations);
    bool filter3DScaleBar(ObsVect& observations);
    void addScaleBarObs(const ObsVect& observations);
    bool estimRigidTx();

    const Vector& getEstimRigidTx() const;
    const Vector& getEstimCamParams0() const;
    const Vector& getEstimCamParams1() const;

    RodGaugeCtrl& getCalibCtrl() { return *_calibCtrl; }
    const RodGaugeCtrl& getCalibCtrl() const { return *_calibCtrl; }
    ScaleBarPairing& getSBPairing() { return *_sbPairing; }
    Tgt2DLocalizer& getTgtLoc0() { return _tgtLoc[0]; }
    Tgt2DLocalizer& getTgtLoc1() { return _tgtLoc[1]; }

protected:
    void initTargetLocalizer();
    void logData() const;
    void logCalibStatus() const;

private:
    void checkEstimated() const;

    tgt::SubPixelMode _spMode = tgt::NoSubPixel;
    Vector _camParams0, _camParams1;
    Vector _stereoParams;
    MatrixTH _rigidTx;
    bool _volumeLimits = false;
    double _zMin = 0.0, _zMax = 0.0;
    unsigned int _nbBlobsMaxPerImage = 20;
    boost::shared_ptr<rc::ResidualCorrection> _resCorr0, _resCorr1;
    boost::shared_ptr<ttool::CorrectTemperatureUV> _tempCorr0, _tempCorr1;
    Vector _estimRigidTx;
    std::unique_ptr<std::set<const ScaleBar*>> _usedScaleBars;
    Tgt2DLocalizer _tgtLoc[2];
    std::unique_ptr<ScaleBarPairing> _sbPairing;
    std::unique_ptr<RodGaugeCtrl> _calibCtrl;
    unsigned int _state = 0;
    const smd::DistoCorrection* _distoCorrection = nullptr;
    double _binLabelIntensityThreshold = 40.0;
};

}  // namespace sbc
