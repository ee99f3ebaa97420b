// Settings in their text forms: the text archive of one settings object
// (byte 0 even) and the one-line text of each group (byte 0 odd, the group
// chosen by byte 1). A text that is not recognized raises the library's
// Error; a text that is read gives a text that reads back to itself.
#include "fuzz/SettingsFuzz.h"
#include "settings/CameraProcessingSettings.h"
#include "settings/Detector2DSettings.h"
#include "settings/Detector3DSettings.h"
#include "settings/FonctionalitySettings.h"
#include "settings/ImagePreviewSettings.h"
#include "settings/LangSettings.h"
#include "settings/LogSettings.h"
#include "settings/LogWorkSettings.h"
#include "settings/OCAutoLightSettings.h"
#include "settings/OisSettings.h"
#include "settings/OmbrelControlSettings.h"
#include "settings/OmbrelMonitorSettings.h"
#include "settings/ProbeDetectorSettings.h"
#include "settings/RBEditSettings.h"
#include "settings/RFDetectorSettings.h"
#include "settings/StereoCalibSettings.h"
#include "settings/SurveySettings.h"
#include "settings/TargetsTrackingSettings.h"
#include "settings/TipCalibSettings.h"
#include "settings/UserSettings.h"

namespace {

using fuzzinput::check;

template <class T>
void textForm(const std::string& text)
{
    T group;
    try {
        group.fromString(text);
    } catch (const Error&) {
        return;
    }
    const std::string once = group.toString();
    T again;
    again.fromString(once);
    check(again.toString() == once);
}

using TextForm = void (*)(const std::string&);
const TextForm kGroups[] = {
    &textForm<CameraProcessingSettings>,
    &textForm<Detector2DSettings>,
    &textForm<Detector3DSettings>,
    &textForm<FonctionalitySettings>,
    &textForm<ImagePreviewSettings>,
    &textForm<LangSettings>,
    &textForm<LogSettings>,
    &textForm<LogWorkSettings>,
    &textForm<OCAutoLightSettings>,
    &textForm<OisSettings>,
    &textForm<OmbrelControlSettings>,
    &textForm<OmbrelMonitorSettings>,
    &textForm<ProbeDetectorSettings>,
    &textForm<RBEditSettings>,
    &textForm<RFDetectorSettings>,
    &textForm<StereoCalibSettings>,
    &textForm<SurveySettings>,
    &textForm<TargetsTrackingSettings>,
    &textForm<TipCalibSettings>,
    &textForm<UserSettings>,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = fuzzlog::discardLogging();
    (void)quiet;
    if (size == 0) return 0;
    if (data[0] % 2 == 0) {
        settingsfuzz::pointerLoad(TEXT_ARCHIVE,
                                  std::string(reinterpret_cast<const char*>(data + 1), size - 1));
        return 0;
    }
    if (size < 2) return 0;
    const std::size_t groups = sizeof(kGroups) / sizeof(kGroups[0]);
    kGroups[data[1] % groups](std::string(reinterpret_cast<const char*>(data + 2), size - 2));
    return 0;
}
