#pragma once

#include <string>

// Enumerations of the camera interface.

enum SmartFeatureEnum {
    sfExtendedDataStream = 0,
    sfFrameCounter = 1,
    sfCycleTimeStamp = 2,
    sfGreyLevels = 3,
    sfDCAM = 4,
    sfShutterTimeBase = 5,
    sfCRCChecksum = 6,
    sfExtendedVersionInfo = 7,
    sfLookupTable = 8,
    sfGPIOStatus = 9,
};
// The feature's text of the configuration log; empty for sfGreyLevels and
// values beyond sfGPIOStatus.
std::string to_string(SmartFeatureEnum feature);

enum CameraTriggerMode : int { camtm_exposureTimed = 0, camtm_triggerWidth = 1 };
// The enumerator's name, "unknown" for another value.
std::string to_string(CameraTriggerMode mode);

// Every camera of the base is of class 1.
enum CameraDeviceClass { cdc_ieee1394 = 1 };

// Which gain an operation addresses; the cameras have selector 0.
enum GainSelector { gs_default = 0 };

// Camera models by the values the back ends answer (0 to 9); 0 is unknown.
// CamModel_Sz is their count, not a model.
enum CameraModel { cm_unknown = 0, CamModel_Sz = 10 };
