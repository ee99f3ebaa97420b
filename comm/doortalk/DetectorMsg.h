#pragma once

#include "comm/doortalk/MeasuredPoint.h"

namespace oisa {

// Message ids of the Detector service.
enum class DetectorMsg : int {
    MeasureFailed = 45,
    Pose = 46,
    Acknowledge = 47,
    RfPose = 48,
    MeasuredPoint = kMeasuredPointMsgId,
};

}  // namespace oisa
