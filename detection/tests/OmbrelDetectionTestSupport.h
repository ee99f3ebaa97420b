#pragma once

// An engine configured for the calibrated synthetic head of
// testing/StereoHead.h, the samples of a rendered probe scene, and the
// engine's protected state for the tests.

#include <boost/make_shared.hpp>
#include <memory>

#include "acquisition/grabmaster/GrabParams.h"
#include "cameras/ImageSample.h"
#include "correction/temperature/CorrectTemperatureUV.h"
#include "correction/temperature/CorrectTemperatureXYZ.h"
#include "detection/CameraAdaptation.h"
#include "detection/OmbrelDetection.h"
#include "detection/VolumeChecker.h"
#include "platform/pixops/IImage.h"
#include "sensor/CamData.h"
#include "sensor/SensorDesc.h"
#include "settings/CameraProcessingSettings.h"
#include "settings/Detector2DSettings.h"
#include "settings/Detector3DSettings.h"
#include "settings/RBEditSettings.h"
#include "testing/ProbeScenes.h"
#include "testing/StereoHead.h"
#include "testing/StereoHeadSensor.h"
#include "vision/sightkit/Distortions.h"

namespace odtest {

// The engine with its protected state in reach.
class Engine : public OmbrelDetection {
public:
    using OmbrelDetection::getRbStatus;
    using OmbrelDetection::OmbrelDetection;
    rbL::PoseFinder& localizer() { return _localizer; }
    bool multiThread() const { return _bMultiThread; }
    bool eventsOpen() const { return _hDetectEvents[0] && _hDetectEvents[1]; }
    ttool::CorrectTemperatureXYZ& tcXYZ() { return *_tcXYZ; }
    double confusedThreshold() const { return _dConfusedTargetsThreshold; }
    unsigned int meanGreyLevel() const { return _nMeanGreyLevel; }
    const std::string& imageLogPath() const { return _sImageLogPath; }
    const std::map<std::string, unsigned int>& nbIdentified() const
    {
        return _rbNbIdentifiedTargets;
    }
};

using stereohead::camData;

inline SensorDesc sensor() { return stereohead::sensorDesc(); }

// Owner of the engine's volume checker and regulators, as the application
// core is.
struct Head {
    VolumeChecker volume;
    CameraAdaptation cam0, cam1;
    Engine engine;
    Detector2DSettings d2;
    Detector3DSettings d3;
    CameraProcessingSettings cps;
    RBEditSettings rbe;

    explicit Head(bool multiThread = false) : engine(volume, cam0, cam1, multiThread)
    {
        d2._bCorrectResiduals = false;
        cps._bAdaptativeShutter = false;
        engine.setParams(rbe);
        engine.setParams(d3);
        engine.setParams(d2);
        engine.setParams(cps);
        engine.setSensor(sensor());
        engine.setCamData(CamIdx0, camData(0));
        engine.setCamData(CamIdx1, camData(1));
        engine.tcEnable(false);
        // Everything inside the box and between the planes.
        volume.initVolume({{4000, 4000, 8000, 0, 0, 0, 0, 0, 0, 0}});
        volume.setClippingZ(true);
        volume.setClippingPlanes(1000, 2000);
    }
};

// A sample holding a copy of the image.
inline std::unique_ptr<ImageSample> sample(const IImage& image, double swDate,
                                           double temperature = -1.0)
{
    std::unique_ptr<ImageSample> s(new ImageSample);
    IImage* copy = new IImage(image.getSize(), image.getDataType());
    copy->copy(const_cast<IImage*>(&image));
    s->setImage(copy);
    s->setSWDate(swDate);
    if (temperature > 0) s->setTemperature(temperature);
    return s;
}

struct Samples {
    std::unique_ptr<ImageSample> img[2];
    Samples(const stereohead::StereoFrame& frame, double swDate = 1000.0, double t0 = -1.0,
            double t1 = -1.0)
    {
        img[0] = sample(*frame.image[0], swDate, t0);
        img[1] = sample(*frame.image[1], swDate, t1);
    }
    bool detect(OmbrelDetection& e, grabMaster::GrabParams& gp)
    {
        return e.detect(gp, *img[0], *img[1]);
    }
};

// Camera-central position of a body target under the scene's true pose.
inline Vector truePosition(const probescene::Scene& s, int id)
{
    Vector q(3);
    s.body->getTargetPosition(id, q[0], q[1], q[2]);
    return probescene::moved(s.pose, q);
}

}  // namespace odtest
