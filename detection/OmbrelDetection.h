#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <string>

#include "bodies/posefinder/PoseFinder.h"
#include "detection/DetectionFrame.h"
#include "platform/win/WinTypes.h"

class Vector;
struct ImageExt;

// Per-frame detection engine: configured from the settings, the sensor
// description and each camera's data, it runs the 2D detection of both images
// (on the calling thread, or in one worker thread per camera when built
// multi-threaded), lets its localizer pair, triangulate and locate the
// searched rigid bodies, and judges each rigid body and its targets.
//
// Threads: no lock; every operation on the caller's thread. While the two
// workers detect the blobs of image 0 and image 1, the caller only waits.
class OmbrelDetection : public DetectionFrame {
public:
    OmbrelDetection(VolumeChecker& volumeChecker, CameraAdaptation& camAdaptation0,
                    CameraAdaptation& camAdaptation1, bool multiThread);
    ~OmbrelDetection();

    // Throws unless the path names an existing directory.
    void setImageLogPath(std::string path);

    void setParams(RBEditSettings& settings) override;
    void setParams(Detector3DSettings& settings) override;
    void setParams(Detector2DSettings& settings) override;
    void setParams(CameraProcessingSettings& settings) override;
    void setMaxTargetAngle(const unsigned short& degrees) override;
    void setCamData(CamIdx camId, const CamData& data) override;
    void setSensor(const SensorDesc& sensor) override;
    void checkData(const SensorDesc& sensor) override;
    void tcEnable(bool on) override;
    bool tcEnabled() const override;
    void tcDefine(CamIdx camId, boost::array<double, 10> model) override;
    void rcEnable(bool on) override;
    bool rcEnabled() const override;
    void rcClean() override;
    void rcDefine(CamIdx camId) override;
    // Ellipse centre u, v (px), angle (rad), semi-axis along it, across it.
    void f2dDefine(CamIdx camId, boost::array<double, 5> ellipse) override;
    void initAllIsSet() override;
    const CameraAdaptation& getCamAdapt(CamIdx camId) const override;
    boost::shared_ptr<ttool::CorrectTemperatureUV> getTC(CamIdx camId) const override;
    boost::shared_ptr<rc::ResidualCorrection> getRC(CamIdx camId) const override;
    boost::shared_ptr<tgt::TargetFilter> getTF(CamIdx camId) const override;
    void setSearchList(std::vector<boost::shared_ptr<Rb::Stiffset>> rigidBodies,
                       const std::vector<std::bitset<1>>& process) override;
    void setSearchList(TargetSearchList targets) override;
    void clearRbSearchList() override;
    void clearTgtSearchList() override;
    // True when the frame was dazzled (nothing searched).
    bool detect(grabMaster::GrabParams& gp, const ImageSample& img0,
                const ImageSample& img1) override;
    std::bitset<4> getRbDetection(std::string rbId, unsigned int& nbTargets,
                                  boost::array<double, 6>& pose,
                                  std::vector<std::bitset<7>>& targets) override;
    std::bitset<7> getTgtDetection(std::string tgtId, boost::array<double, 3>& position,
                                   bool& shared) override;
    const DetectedTargets& getDetectedTargets() const override;
    const RbDetectedTargets& getRbDetectedTargets() override;
    void getBlobs(Blobs& blobs0, Blobs& blobs1) override;
    void setDefaultShutter(grabMaster::GrabParams& gp) override;
    void setResiduals(CamIdx camId, const std::string& fileU, const std::string& fileV) override;
    bool checkResiduals() const override;

    // Frame number of a software date (ms): floor(date) modulo 2^32.
    static unsigned long frameNumber(double swDate);

protected:
    bool adaptShutter(grabMaster::GrabParams& gp, unsigned long shutter0,
                      unsigned long shutter1) override;
    std::bitset<4> getRbStatus(std::string rbId, std::set<unsigned long>& couples) override;
    void identifyTargets() override;
    void logDetectionStatus(unsigned long frame) override;
    void logDetailledDetectionInfo(unsigned long frame) override;

    void buildTargetLists(std::set<unsigned long>& couples);
    void logImages(unsigned long frame, grabMaster::GrabParams& gp, const ImageSample& img0,
                   const ImageSample& img1);
    // One camera's record of the image log: the regions around its blobs
    // and the sample's metadata; then both cameras under one name.
    void genPiecewiseImg(const grabMaster::GrabParams& gp, const ImageSample& sample,
                         ImageExt& record, unsigned char camera, const std::string& name);
    void genPiecewiseImg(const grabMaster::GrabParams& gp, const ImageSample& img0,
                         const ImageSample& img1, const std::string& name, ImageExt& record0,
                         ImageExt& record1);

    // Worker entries of image 0 or 1: each start event is answered by the 2D
    // detection of that image (blobs, then the sub-pixel centres when the
    // Gauss model is used, shared with the caller) and its event, until the
    // workers are stopped.
    static unsigned detectBlobsInImg0(void* engine);
    static unsigned detectBlobsInImg1(void* engine);
    // Both 2D detections side by side: image 1's on its worker, image 0's on
    // the calling thread (its worker stays ready, unused), each thread then
    // fitting blobs left of the other image; the fits are closed here, in
    // blob order, once both threads are done. The workers start
    // at the first call and are kept for the next frames; false when they
    // could not be started (the engine is then single-threaded for good).
    bool detectBlobsInWorkers();
    // True when a logger of the 2D stage is on at a level it writes at for
    // every frame: the stage then runs on the caller's thread.
    static bool stage2DWrites();

    std::string _sImageLogPath;
    rbL::PoseFinder _localizer;
    win::HANDLE _hDetectEvents[2] = {nullptr, nullptr};  // a worker's detection ended
    unsigned int _nMeanGreyLevel = 255;
    // Area of interest of each camera from its camera data (upper-left x, y,
    // lower-right x, y), given to the localizer again after each frame's
    // images, which reset it; empty width while no camera data was given.
    int _areaInterest[2][4] = {{0, 0, 0, 0}, {0, 0, 0, 0}};
    // What each worker's detection raised, raised again by detect.
    std::exception_ptr _workerError[2];

private:
    void detectBlobsOf(unsigned char image, bool onWorker, bool shared);
    void workerLoop(unsigned char image);
    bool startWorkers();
    // Ends and joins the workers that run.
    void stopWorkers();
    void closeEvents();

    // A pair's identified couples and bodies, kept for their room.
    std::set<unsigned long> _pairCouples;
    std::vector<boost::shared_ptr<Rb::Stiffset>> _pairBodies;
    std::vector<bool> _identifiedScratch;
    std::vector<rbL::PoseFinder::IdentifiedTarget> _identifiedTargetsScratch;
    std::set<unsigned int> _takenScratch[2];
    win::HANDLE _hStartEvents[2] = {nullptr, nullptr};  // a frame for the worker
    std::uintptr_t _workers[2] = {0, 0};
    std::atomic<bool> _stopWorkers{false};
    // The exposure step of a pass: regulates when the images were taken with
    // the shutters and gains now in the grab parameters.
    void regulateExposure(grabMaster::GrabParams& gp, const ImageSample& img0,
                          const ImageSample& img1);
};

// Element-wise square root of v (v is left as it is).
Vector sqrtElements(const Vector& v);
