#pragma once

#include <boost/array.hpp>
#include <boost/shared_ptr.hpp>
#include <cstdint>
#include <string>
#include <vector>

#include "frame/SensorProcessor.h"
#include "library/processing/math/Vector.h"
#include "platform/win/WinTypes.h"
#include "scalebar/RodGaugeServer.h"
#include "scalebar/ScaleBar.h"

class CamData;
class SensorDesc;
class SBTargetsColl;
class VolumeChecker;
struct ImageExt;
struct OSBMeasure;

// Sensor processor of the stereo calibration: finds the scale bar to measure
// in each image pair, checks it in 3D and against the current trajectory
// box, hands accepted measures to the scale-bar calibration server, adapts
// the shutters to the bar's targets and estimates the rigid transform from
// camera 0 to camera 1. The first bar is the horizontal ("XY") one, the
// second the 45-degree ("Z") one; bar index 32 means none, 255 all bars.
//
// Server main thread only; in threaded mode the target search of the two
// images runs on two workers while the caller waits.
class StereoCalibSP : public SensorProcessor {
public:
    StereoCalibSP(OmbrelDetection& detector, VolumeChecker& volumeChecker,
                  std::vector<Vector>& v2DTImg0, std::vector<Vector>& v2DTImg1, bool& bDazzled,
                  OSBMeasure& sbMeasure, bool multiThread);
    ~StereoCalibSP();

    void setBinaryThreshold(double threshold);
    void revertCameraY(bool revert) { _bNoRevertY = !revert; }
    void setCalibVolume(const boost::array<double, 10>& volume) { _aCalibVolume = volume; }
    boost::array<double, 10> getCalibVolume() const { return _aCalibVolume; }
    // Not owned; null for a free calibration.
    void setTrajectory(SBTargetsColl* trajectory) { _pTrajectory = trajectory; }
    bool useTrajectory() const;
    void setAcqCountToResign(std::uint16_t n) { _nAcqCountToResign = n; }
    void disableVolumeLimits() { _scCtrl.disableVolumeLimits(); }
    bool isTemperatureCorrectionEnabled() const;
    void setVolumePercentage(double factor) { _dDimensionFactor = factor; }

    // First call the horizontal bar, second the 45-degree bar, then
    // "More than 2 scale bars defined".
    void addScaleBar(const sbc::ScaleBar& bar, std::uint16_t nbMeasures);
    void clearScaleBars();
    std::string getXYScaleBarId() const { return _oXYScaleBar.getId(); }
    std::string getZScaleBarId() const { return _oZScaleBar.getId(); }

    // The scale-bar server from the cameras' factory data and the head's
    // transforms; subPixelChoice 1 Gauss-Canny, 2 tanh, else Gaussian.
    void initialize(CamData& cam0, CamData& cam1, SensorDesc& sensor, int subPixelChoice);

    void init() override;

    std::uint8_t sbToDetect() const;
    bool changeBar() const;
    // Percent of the trajectory, or of the running phase of a free
    // calibration; 100 for a count of 0.
    int progress() const;
    bool isFirstPhaseAchieved() const;
    void clearCurrentMeasures();

    // Camera 0 only (other cameras leave the point): camera-0 frame into the
    // head's central reference of the user transform, and back.
    void camToCentralRef(std::uint8_t camera, Vector& point, bool withTranslation) const;
    void centralRefToCam(std::uint8_t camera, Vector& point, bool withTranslation) const;

    bool shutterChanged() const { return _bShutterChanged; }

    // Computation settings; they survive initialize.
    void estimateOpticalCenters(bool estimate);
    bool getEstimOpticalCentersStatus() const;
    void setWeights(double epipolarWeight, double metricWeight);
    void setThresholds(double epipolarThreshold, double metricThreshold);

    // Results; each raises without a successful computation.
    bool isValid() const;
    void getComputedRigidTransfo(Vector& transfo) const;
    void getComputedOpticalCenter0(double& u, double& v) const;
    void getComputedOpticalCenter1(double& u, double& v) const;
    double getEpipolarRMS() const;
    double getMetricRMS() const;
    // Mean over the bars of each bar's mean temperature (degrees Celsius);
    // the lowest double when none is known.
    double getTemperature0() const;
    double getTemperature1() const;

    // Grey level at (x, y) (px, fractional) of an 8-bit image of rows of
    // width bytes, bilinear; `def` outside the image.
    static double sampleGreyLevel(const unsigned char* pixels, int width, int height, double x,
                                  double y, double def);

protected:
    bool detect(grabMaster::GrabParams& params, const ImageSample& img0,
                const ImageSample& img1) override;
    bool mustCancel() override;
    bool canCompute() override;
    bool compute() override;

    std::uint8_t addScaleBar(const sbc::ScaleBar& bar);
    void clearAll();
    std::uint32_t getNbMeasures(std::uint8_t index) const;
    void clearMeasures(std::uint8_t index);

    bool findScaleBar(std::uint8_t barIdx, const ImageSample& img0, const ImageSample& img1,
                      std::vector<Vector>& list0, std::vector<Vector>& list1, bool& dazzled,
                      OSBMeasure& measure);
    void insertMeasure(OSBMeasure& measure, const ImageSample& img0, const ImageSample& img1);
    void genImageExt(const std::vector<boost::shared_ptr<sbc::ScaleBarObs>>& observations,
                     const ImageSample& image, std::uint8_t camera, std::uint32_t regionSize,
                     ImageExt& record);
    bool adaptShutter(grabMaster::GrabParams& params, unsigned long shutter0,
                      unsigned long shutter1);

    // The record of one worker of the threaded target search.
    struct FindTargetsArgs {
        IImage* image = nullptr;
        sbc::RodGaugeServer* server = nullptr;
        tgt::TargetFilter* filter = nullptr;
        std::vector<sbc::Tgt2D>* targets = nullptr;
        bool* dazzled = nullptr;
        std::uint8_t camera = 0;
    };
    static unsigned long findTargetsThread(FindTargetsArgs* args);
    // Trajectory check of a found measure; an accepted one is recorded at
    // the current target.
    bool acceptInTrajectory(OSBMeasure& measure) const;

    VolumeChecker& _oVolumeChecker;
    std::vector<Vector>& _v2DTImg0;
    std::vector<Vector>& _v2DTImg1;
    bool& _bDazzled;
    OSBMeasure& _oSBMeasure;
    bool _bShutterChanged = false;
    std::uint8_t _nXYBarIdx = 32;
    std::uint8_t _nZBarIdx = 32;
    std::uint16_t _nNbXYMeasures = 0;
    std::uint16_t _nNbZMeasures = 0;
    std::uint16_t _nAcqCountToResign = 0;
    std::uint16_t _nAcqCount = 0;
    bool _bNoRevertY = false;
    double _dEpipolarThreshold = 0.01;
    double _dMetricThreshold = 0.01;
    double _dDimensionFactor = 1.0;
    boost::array<double, 10> _aCalibVolume{};
    sbc::ScaleBar _oXYScaleBar;
    sbc::ScaleBar _oZScaleBar;
    SBTargetsColl* _pTrajectory = nullptr;
    std::uint8_t _nLastBarIdx = 32;
    boost::array<double, 6> _aFactoryTx{};
    boost::array<double, 6> _aUserTx{};
    bool _bComputed = false;
    sbc::RodGaugeServer _scCtrl;
    std::uint32_t _nPoseCount = 0;
    std::vector<sbc::ScaleBar> _vScaleBars;
    std::vector<std::uint32_t> _vNbMeasures;
    std::vector<double> _vTemperatureSum0;
    std::vector<double> _vTemperatureSum1;
    double _dMeanGreyLevel0 = 0.0;
    double _dMeanGreyLevel1 = 0.0;
    bool _bMultiThread;
    win::HANDLE _hThreads[2] = {nullptr, nullptr};

private:
    void checkComputed(const char* message) const;
    double meanTemperature(const std::vector<double>& sums) const;
    // The trajectory's target under the cursor, or its last target once
    // every target is done.
    unsigned int curTargetIdx() const;
};
