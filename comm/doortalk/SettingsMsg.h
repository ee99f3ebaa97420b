#pragma once

namespace oisa {

// Message ids of the Settings service.
enum class SettingsMsg : int {
    Save = 150,
    Modify = 151,
    Get = 152,
    Saved = 153,
    SbList = 154,
    TjList = 155,
    Modified = 156,
    GroupModified = 157,
    Settings = 158,
};

}  // namespace oisa
