#pragma once

#include <boost/array.hpp>
#include <boost/shared_ptr.hpp>
#include <memory>
#include <string>
#include <vector>

#include "comm/doortalk/OAData.h"
#include "comm/doortalk/ServiceData.h"
#include "comm/doortalk/UtoStereoCalibCB.h"
#include "detection/OSBMeasure.h"
#include "frame/Action.h"
#include "library/processing/math/Vector.h"
#include "server/conductor/modules/SBTargetsColl.h"
#include "settings/StereoCalibSettings.h"

class CamData;
class Detector2DSettings;
class OmbrelDetection;
class StereoCalibSP;
class VolumeChecker;
namespace oisa {
class StereoCalibToUCB;
}

namespace oapm {

// The stereo calibration action: the operator measures the XY and then the
// Z scale bar, freely or along a trajectory; the head's transform is then
// computed, written to the result files and, on request, saved into the
// sensor. Ends itself through the action base. Server main thread only.
class StereoCalib : public Action, public oisa::UtoStereoCalibCB {
public:
    // Waits in state 8 for onSetMode; starts the stereo-calibration item log.
    StereoCalib(boost::shared_ptr<GearHub> devices, OmbrelDetection& detection,
                VolumeChecker& volumeChecker, boost::shared_ptr<oisa::StereoCalibToUCB> callback,
                bool revertY, const Detector2DSettings& detector2D,
                const StereoCalibSettings& settings);
    ~StereoCalib() override;
    StereoCalib(const StereoCalib&) = delete;
    StereoCalib& operator=(const StereoCalib&) = delete;

    // oisa::UtoStereoCalibCB; ignored once the module has ended (state 7).
    void onSetMode(OAData::SensorCalibMode mode) override;
    void onSuspend() override;
    void onAbort() override;
    void onReset() override;
    // Raises "no sensor data coder" or the processor's error without a
    // computed result, changing nothing.
    void onSave(bool flag) override;

    // oapm::Action
    void onSensorFound() override { onVideoReady(); }
    void onSensorFailed() override;
    void onSensorDataKnown(bool known) override;
    void onSensorDataSaved() override;
    void onSensorDataError() override;
    void onVideoReady() override;
    void onVideoFailed() override;
    void onImages(grabMaster::GrabParams& params, const ImageSample& image0,
                  const ImageSample& image1) override;
    bool canBeDestroyed() const override;
    void clearCB(bool bEnd) override;
    void reset() override;
    void setProbe(boost::shared_ptr<RBProbe> probe) override;
    int getStatus() const override { return _eStatus; }

    void resetCurrent();
    void suspend(bool bSuspend);
    void changeSettings(bool revertY, const Detector2DSettings& detector2D,
                        const StereoCalibSettings& settings);
    bool hasTrajectory() const { return _bHasTrajectory; }
    SBTargetsColl& getSBTargetsColl() { return _oTargetsColl; }
    bool isSuspended() const { return _bSuspended; }
    int currentBar() const { return _nCurBar; }
    StereoCalibSP& processor() { return *_pSP; }

    // Whether the bar files and, for a trajectory mode, the trajectory are
    // usable; `volume` gets the trajectory's calibration volume. Never raises.
    static bool trajectoryOk(const StereoCalibSettings& settings, boost::array<double, 10>& volume,
                             OAData::SensorCalibMode mode);
    // True when the scale-bar trajectory at `path` reads, has targets and its
    // stored checksum matches; `volume` gets the file's calibration volume
    // once the file has been read, even when it then proves invalid.
    static bool isTrajectoryValid(const std::string& path, boost::array<double, 10>& volume);
    // The computed (not the stored) checksum of the trajectory at `path`; 0
    // when it cannot be read.
    static unsigned short computeTrajectoryChecksum(const std::string& path);

    // The usage-history line of an outcome; blank RMS fields without a result.
    std::string historyLine(const std::string& outcome) const;

private:
    bool init(const StereoCalibSettings& settings, StereoCalibData::Error& error);
    // State 7, the item log stopped, the end posted with `next`.
    void end(int next);
    void report(int result);
    void compute();
    void restartAfter(StereoCalibData::Error error);
    // Camera data copies with the computed optical centres when estimated.
    void cameraCopies(CamData& cam0, CamData& cam1) const;
    void writeResults();
    static double elapsed(double startMs);

    boost::shared_ptr<StereoCalibSP> _pSP;
    std::vector<Vector> _v2DTImg0;
    std::vector<Vector> _v2DTImg1;
    bool _bDazzled = false;
    OSBMeasure _oLastMeasure;
    int _eGaussModelType = 0;
    int _nCurBar = 0;
    bool _bHasTrajectory = false;
    SBTargetsColl _oTargetsColl;
    int _eStatus = 8;
    bool _bSensorReady = true;
    bool _bAutoSuspended = false;
    double _tStart;
    std::unique_ptr<double> _pTimer;
    double _dXYTime = 0.0;
    double _dZTime = 0.0;
    double _dXYActiveTime = 0.0;
    double _dZActiveTime = 0.0;
    bool _bStarted = false;
    bool _bSuspended = true;
    boost::shared_ptr<oisa::StereoCalibToUCB> _pCB;
    StereoCalibSettings _oSettings;
    OAData::SensorCalibMode _eMode = OAData::Trajectory3;
    double _aTempMin[2] = {0.0, 0.0};
    double _aTempMax[2] = {0.0, 0.0};
    double _dMaxTempRange = 2.0;
};

}  // namespace oapm
