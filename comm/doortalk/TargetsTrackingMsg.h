#pragma once

namespace oisa {

// Message ids of the TargetsTracking service.
enum class TargetsTrackingMsg : int {
    Abort = 180,
    AddTarget = 181,
    AddAllTargets = 182,
    DelTarget = 183,
    SelectTargetId = 184,
    SelectTargetCoord = 185,
    FileRecord = 186,
    FilePause = 187,
    FileStop = 188,
    SetSetting = 189,
    IsRecordAllowed = 191,
    TrigModeChangeConfirm = 192,
    InitView = 193,
    StatusNotify = 194,
    Targets = 195,
    TargetsList = 196,
    UpdateSetting = 197,
    Clean3DView = 198,
    WarnBadSearchRaduisSetting = 199,
    ReflectorAdded = 200,
    ProbeAct = 202,
    RecordAllow = 203,
    RecordNotAllow = 204,
    TrigModeChanging = 205,
    TrigModeChanged = 206,
    Error = 207,
};

}  // namespace oisa
