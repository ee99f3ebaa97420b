// Settings files in the binary form; see SettingsFuzz.h.
#include "fuzz/SettingsFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    settingsfuzz::run(BINARY_ARCHIVE, SettingsInterface::BINARY_FORMAT, data, size);
    return 0;
}
