#pragma once

// The detection engine configured for the calibrated synthetic head of
// testing/StereoHead.h, as the application core configures it (residual
// correction, temperature compensation and shutter regulation off, the
// whole head's view inside the volume, clipping planes at 1000 and
// 2000 mm) or for another head, and image samples of rendered frames.
// Programs that include this link Analyzer, Sensor, SightKit and ThermoKit.

#include <memory>

#include "acquisition/grabmaster/GrabParams.h"
#include "cameras/ImageSample.h"
#include "detection/CameraAdaptation.h"
#include "detection/OmbrelDetection.h"
#include "detection/VolumeChecker.h"
#include "platform/pixops/IImage.h"
#include "settings/CameraProcessingSettings.h"
#include "settings/Detector2DSettings.h"
#include "settings/Detector3DSettings.h"
#include "settings/RBEditSettings.h"
#include "testing/StereoHead.h"
#include "testing/StereoHeadSensor.h"

namespace detectionhead {

// Owner of the engine's volume checker and regulators, as the application
// core is; Engine is OmbrelDetection or a test's subclass of it.
template <class Engine = OmbrelDetection>
struct Head {
    VolumeChecker volume;
    CameraAdaptation cam0, cam1;
    Engine engine;
    Detector2DSettings d2;
    Detector3DSettings d3;
    CameraProcessingSettings cps;
    RBEditSettings rbe;

    explicit Head(bool multiThread = false)
        : Head(stereohead::sensorDesc(), stereohead::camData(0), stereohead::camData(1), 2000,
               multiThread)
    {
    }
    // The same for another head: its description, its cameras' data and the
    // far clipping plane (mm).
    Head(const SensorDesc& sensor, const CamData& data0, const CamData& data1,
         unsigned int farPlane, bool multiThread = false)
        : engine(volume, cam0, cam1, multiThread)
    {
        d2._bCorrectResiduals = false;
        cps._bAdaptativeShutter = false;
        engine.setParams(rbe);
        engine.setParams(d3);
        engine.setParams(d2);
        engine.setParams(cps);
        engine.setSensor(sensor);
        engine.setCamData(CamIdx0, data0);
        engine.setCamData(CamIdx1, data1);
        engine.tcEnable(false);
        // Everything inside the box and between the planes.
        volume.initVolume({{4000, 4000, 8000, 0, 0, 0, 0, 0, 0, 0}});
        volume.setClippingZ(true);
        volume.setClippingPlanes(1000, farPlane);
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

// Both samples of a rendered frame.
struct Samples {
    std::unique_ptr<ImageSample> img[2];
    explicit Samples(const stereohead::StereoFrame& frame, double swDate = 1000.0, double t0 = -1.0,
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

}  // namespace detectionhead
