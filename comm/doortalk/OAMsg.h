#pragma once

namespace oisa {

// Message ids of the OA service.
enum class OAMsg : int {
    Shutdown = 1,
    Action = 2,
    Mode = 3,
    FrequencySet = 4,
    SetFrequency = 4,
    GetRefFrame = 5,
    SetReferenceFrame = 6,
    View = 7,
    Identify = 8,
    ActionAccept = 9,
    ReferenceFrame = 10,
    SetStandBy = 10,
    InfoAction = 11,
    ModeSet = 12,
    SuperUserInfo = 13,
    Advice = 14,
    UserLevel = 15,
    IdentifyResult = 17,
    Relay = 18,
    File = 19,
    SetObjectToDetect = 20,
    ObjectToDetectSet = 21,
};

// The views of View, its first argument.
enum class OAView : int {
    Console = 0,
    Images = 1,
    LogImages = 2,
};

}  // namespace oisa
