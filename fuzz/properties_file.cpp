// Properties files under arbitrary bytes: whatever is read prints to lines
// that read back to the same entries.
#include <sstream>
#include <string>

#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzLogging.h"
#include "support/system/Properties.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = fuzzlog::discardLogging();
    (void)quiet;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    sys::Properties properties;
    properties.init(in);
    std::ostringstream once;
    properties.print(once);
    std::istringstream again(once.str());
    sys::Properties back;
    back.init(again);
    std::ostringstream twice;
    back.print(twice);
    fuzzinput::check(twice.str() == once.str());
    fuzzinput::check(back.size() == properties.size());
    return 0;
}
