// Temperature parameter files of one camera under arbitrary bytes. Every
// failure must be an exception; a file that is read must have given the
// values its reader checks.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "correction/temperature/TemperatureParamsFile.h"
#include "fuzz/FuzzInputFile.h"
#include "fuzz/FuzzLogging.h"

namespace {

void check(bool condition)
{
    if (!condition) __builtin_trap();
}

const std::string& inputPath()
{
    static const fuzzfile::InputFile file("uv_params_reader_fuzz");
    return file.path();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = fuzzlog::discardLogging();
    (void)quiet;
    {
        std::ofstream out(inputPath(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::string camId, sensorId;
    vis::LightMode mode = vis::FirstLightMode;
    Vector model;
    try {
        ttool::restoreTemperatureUVParams(inputPath(), camId, sensorId, mode, model);
    } catch (const std::exception&) {
        return 0;
    }
    check(!camId.empty() && !sensorId.empty());
    check(mode == vis::FirstLightMode || mode == vis::SecondLightMode);
    check(model.size() == 10);
    return 0;
}
