#pragma once

#include <boost/shared_ptr.hpp>
#include <memory>
#include <set>
#include <string>

#include "comm/doortalk/UtoImagePreviewCB.h"
#include "frame/Action.h"
#include "server/conductor/modules/DetectionSteps.h"
#include "server/conductor/modules/ImagePreviewCameraParams.h"

class ImagePreviewSettings;
class OmbrelDetection;
class ProbeDetectorSettings;
class RBCoordSystem;
class RFDetectorSettings;
class StiffsetDB;
class TargetSP;
class VolumeChecker;
namespace imgv {
class PictureScope;
}
namespace oisa {
class ImagePreviewToUCB;
}

namespace oapm {

// The image preview action: both cameras' images live in two windows of the
// server, in visible mode (a long shutter adapted to a target grey level) or
// in detection mode (the detector's parameters), with the reflectors of the
// last detection drawn as circles and each camera's filter ellipse. Image
// pixels, positions and radii in pixels of the camera image. Server main
// thread only; onImages dispatches the thread's window messages at its end,
// which may destroy the module.
class ImagePreview : public Action, public oisa::UtoImagePreviewCB {
public:
    // Display modes.
    enum { Visible = 0, Detection = 1, NoMode = 2 };

    ImagePreview(boost::shared_ptr<GearHub> pSensor, OmbrelDetection& detection,
                 VolumeChecker& volumeChecker, const std::set<std::string>& rbNames,
                 boost::shared_ptr<StiffsetDB>& rbDB, const ProbeDetectorSettings& probeSettings,
                 const RFDetectorSettings& rfSettings, const ImagePreviewSettings& previewSettings,
                 const std::string& productName, const std::string& productVersion,
                 boost::shared_ptr<oisa::ImagePreviewToUCB> pAnswerCB);
    // The same, the target processor reaching the detection through `steps`.
    ImagePreview(boost::shared_ptr<GearHub> pSensor, OmbrelDetection& detection,
                 VolumeChecker& volumeChecker, const std::set<std::string>& rbNames,
                 boost::shared_ptr<StiffsetDB>& rbDB, const ProbeDetectorSettings& probeSettings,
                 const RFDetectorSettings& rfSettings, const ImagePreviewSettings& previewSettings,
                 const std::string& productName, const std::string& productVersion,
                 boost::shared_ptr<oisa::ImagePreviewToUCB> pAnswerCB,
                 std::shared_ptr<DetectionSteps> steps);
    // Stores both window rectangles in the registry store.
    ~ImagePreview() override;
    ImagePreview(const ImagePreview&) = delete;
    ImagePreview& operator=(const ImagePreview&) = delete;

    void init(const ProbeDetectorSettings& probeSettings, const RFDetectorSettings& rfSettings,
              const ImagePreviewSettings& previewSettings);
    // Raises "pTargetCs.get() != NULL" for an empty pointer, keeping the held
    // one; without a probe, resets (the processor gets the system).
    void setTargetCS(boost::shared_ptr<RBCoordSystem> pTargetCs);
    void onReset() { reset(); }
    void onWakeUp(unsigned long, ButtonsStatus, ButtonsEvents) { reset(); }

    // oisa::UtoImagePreviewCB: `nWndWidth` is the width (pixels) the two
    // windows leave free at the right of the work area.
    void onAbort() override;
    void onVisible(int nWndWidth) override;
    void onTarget(int nWndWidth) override;
    void onShowReflectors(bool bShowReflectors) override;

    // oapm::Action
    void onSensorFound() override { reset(); }
    void onSensorDataKnown(bool) override;
    void onSensorDataSaved() override { reset(); }
    void onSensorDataError() override { reset(); }
    void onVideoReady() override;
    void onImages(grabMaster::GrabParams& params, const ImageSample& img0,
                  const ImageSample& img1) override;
    bool canBeDestroyed() const override;
    void clearCB(bool bNotify) override;
    void reset() override;
    void setProbe(boost::shared_ptr<RBProbe> pProbe) override;
    void removeProbe() override;
    void onChangeProbe() override { reset(); }

    // State, for the controller and the tests.
    int mode() const { return _nMode; }
    bool showsReflectors() const { return _bShowReflectors; }
    int pairsToIgnore() const { return _nShutterAndGainIdx; }
    bool imageInfo() const { return _bImageInfo; }
    bool autoExposure() const { return _bAutoExposure; }
    const ImagePreviewCameraParams& cameraParams() const { return _params; }
    // The window of camera 0 or 1 (empty before the first onVisible or onTarget).
    boost::shared_ptr<imgv::PictureScope> viewer(int camera) const;

protected:
    void notifyProbe();

private:
    using Blobs = DetectionSteps::Blobs;

    void getInitialParams();
    void setInitialParams();
    void setVisibleParams();
    void adaptCamera(int camera, const ImageSample& sample);
    void enterMode(int mode, int nWndWidth);
    void openWindows(bool storedSize);
    void openWindow(int camera, int x, int w, int h, bool storedSize);
    void showImage(int camera, const ImageSample& sample, bool withBlobs);
    void detectOnce(grabMaster::GrabParams& params, const ImageSample& img0,
                    const ImageSample& img1);
    void hideWindows() const;
    void clearWindows() const;
    void AddEllipseToViewer(boost::shared_ptr<imgv::PictureScope>& viewer, unsigned int width,
                            unsigned int height, CamIdx camera);
    void AddReflectorsToViewer(const Blobs& blobs, boost::shared_ptr<imgv::PictureScope>& viewer,
                               unsigned int width, unsigned int height);

    boost::shared_ptr<imgv::PictureScope> _pViewer[2];
    int _nMode = NoMode;
    bool _bShowReflectors = false;
    bool _bDetectionDone = false;
    bool _bDetectionPending = false;
    int _nWndWidth = 0;
    std::string _sProductName, _sProductVersion;
    std::string _sWndName[2];
    ImagePreviewCameraParams _params;
    unsigned int _imgSize[2][2] = {{0, 0}, {0, 0}};
    bool _bImageInfo = false;
    int _nShutterAndGainIdx = 0;
    bool _bFitted[2] = {false, false};
    boost::shared_ptr<RBCoordSystem> _pTargetCS;
    OmbrelDetection& _rDetection;
    boost::shared_ptr<TargetSP> _pProcessor;
    boost::shared_ptr<oisa::ImagePreviewToUCB> _pAnswerCB;
    const std::set<std::string>& _rbNames;
    boost::shared_ptr<StiffsetDB> _pRbDB;
    Blobs _blobs[2];
    bool _bAutoExposure = false;
};

}  // namespace oapm
