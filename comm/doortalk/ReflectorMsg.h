#pragma once

#include "comm/doortalk/MeasuredPoint.h"

namespace oisa {

// Message ids of the Reflector service.
enum class ReflectorMsg : int {
    ReqMeasure = 160,
    StartMeasure = 160,
    Error = 161,
    Targets = 162,
    MeasuredPoint = kMeasuredPointMsgId,
};

}  // namespace oisa
