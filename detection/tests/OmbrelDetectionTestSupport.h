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
#include "testing/DetectionHead.h"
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
    const std::map<std::string, std::vector<std::bitset<7>>>& targetsStatus() const
    {
        return _rbTargetsStatus;
    }
};

using stereohead::camData;

inline SensorDesc sensor() { return stereohead::sensorDesc(); }

using Head = detectionhead::Head<Engine>;
using detectionhead::sample;
using detectionhead::Samples;

// Camera-central position of a body target under the scene's true pose.
inline Vector truePosition(const probescene::Scene& s, int id)
{
    Vector q(3);
    s.body->getTargetPosition(id, q[0], q[1], q[2]);
    return probescene::moved(s.pose, q);
}

}  // namespace odtest
