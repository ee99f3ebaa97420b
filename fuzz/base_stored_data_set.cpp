// Whole-record decode of the base unit's stored data from an arbitrary
// memory image (the first 1506 bytes, zero-padded). Every item must come out
// initialised, and what the record encodes must decode without a checksum
// failure to the same bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/FuzzLogging.h"
#include "serial/BaseStoredData.h"

namespace {

void check(bool condition)
{
    if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = fuzzlog::discardLogging();
    (void)quiet;
    const unsigned int n = osc::BaseStoredData::getPacketSize(osc::AllData);
    std::vector<unsigned char> image(n, 0);
    std::memcpy(image.data(), data, std::min<size_t>(size, n));

    osc::BaseStoredData record;
    record.set(osc::AllData, image.data());
    check(record.isInitialized(osc::AllData));

    std::vector<unsigned char> once(n, 0);
    record.get(osc::AllData, once.data());
    osc::BaseStoredData again;
    again.set(osc::AllData, once.data());
    check(!again.areLoadedDataCorrupted());
    std::vector<unsigned char> twice(n, 0);
    again.get(osc::AllData, twice.data());
    check(twice == once);
    return 0;
}
