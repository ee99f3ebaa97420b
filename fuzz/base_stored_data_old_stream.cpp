// Stream form of the old stored-data layout under arbitrary bytes. Reading
// never raises; a read that fails leaves the record as it was; a read that
// succeeds writes a stream that reads back to the same stream.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz/FuzzLogging.h"
#include "serial/BaseStoredDataOld.h"

namespace {

void check(bool condition)
{
    if (!condition) __builtin_trap();
}

std::string streamOf(const osc::BaseStoredDataOld& record)
{
    std::ostringstream os(std::ios::binary);
    os << record;
    return os.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = fuzzlog::discardLogging();
    (void)quiet;
    osc::BaseStoredDataOld record;
    const std::string before = streamOf(record);
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size), std::ios::binary);
    in >> record;
    if (in.fail()) {
        check(streamOf(record) == before);
        return 0;
    }
    const std::string once = streamOf(record);
    osc::BaseStoredDataOld again;
    std::istringstream reread(once, std::ios::binary);
    reread >> again;
    check(!reread.fail());
    check(reread.peek() == std::char_traits<char>::eof());
    check(streamOf(again) == once);
    return 0;
}
