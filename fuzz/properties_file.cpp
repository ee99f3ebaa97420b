// Properties files under arbitrary bytes: whatever is read prints to lines
// that read back to the same entries.
#include <sstream>
#include <string>

#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzLogging.h"
#include "support/system/Properties.h"

namespace {

std::string printed(const sys::Properties& properties)
{
    std::ostringstream out;
    properties.print(out);
    return out.str();
}

sys::Properties read(const std::string& text)
{
    std::istringstream in(text);
    sys::Properties properties;
    properties.init(in);
    return properties;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = fuzzlog::discardLogging();
    (void)quiet;
    const sys::Properties first = read(std::string(reinterpret_cast<const char*>(data), size));
    const std::string once = printed(first);
    const sys::Properties second = read(once);
    fuzzinput::check(second.size() == first.size());
    fuzzinput::check(printed(second) == once);
    return 0;
}
