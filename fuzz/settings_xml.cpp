// Settings files in the XML form; see SettingsFuzz.h.
#include "fuzz/SettingsFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    settingsfuzz::run(XML_ARCHIVE, SettingsInterface::XML_FORMAT, data, size);
    return 0;
}
