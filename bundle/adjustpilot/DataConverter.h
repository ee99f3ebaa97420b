#pragma once

#include <string>

#include "library/processing/math/Vector.h"

namespace bdl {
class Container;
}

namespace bctrl {

// Camera vectors: the bundle's 20 values (ten per light mode) and the vision
// files' 30 (per light mode the ten values then five inverse-distortion
// coefficients). The target must already hold 20 or 30 values.
void camParamsToBdl(const Vector& vtCamParams, Vector& bdlCamParams);
// Fits the inverse distortion of each light mode; a light mode whose fit
// fails raises instead of writing unusable coefficients.
void camParamsToVT(const Vector& bdlCamParams, Vector& vtCamParams);

// Stereo sensor (cameras "0" and "1", camera 1's rigid transformation) of a
// container to a sensor file and back.
void saveSensor(const bdl::Container& container, const std::string& sensorId,
                const std::string& fileName);
void restoreSensor(const std::string& fileName, bdl::Container& container);

// One pose of a sensor to a pose file and back; a restored pose gets a frame
// transformation for every camera of its sensor.
void savePose(const bdl::Container& container, const std::string& poseId,
              const std::string& sensorId, const std::string& fileName);
void restorePose(const std::string& fileName, bdl::Container& container);

}  // namespace bctrl
