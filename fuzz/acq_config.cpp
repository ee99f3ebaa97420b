// Acquisition configuration files under arbitrary bytes. Every failure must
// be the library's Error or the archive library's exception and leave the
// configuration as it was; a configuration that loads saves to a file that
// loads to a configuration saving the same bytes.
#include <boost/archive/archive_exception.hpp>
#include <string>

#include "acquisition/shotkit/AcqConfig.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzLogging.h"
#include "platform/mishap/Error.h"

namespace {

using fuzzinput::check;

const fuzzinput::Folder& folder()
{
    static const fuzzinput::Folder f("acqconfig");
    return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = fuzzlog::discardLogging();
    (void)quiet;
    const std::string input = folder().file("input.xml");
    fuzzinput::writeBytes(input, data, size);
    AcqConfig config;
    config.setId("kept");
    try {
        config.load(input);
    } catch (const Error&) {
        check(config.getId() == "kept" && config.getGrabRequests().empty());
        return 0;
    } catch (const boost::archive::archive_exception&) {
        check(config.getId() == "kept" && config.getGrabRequests().empty());
        return 0;
    }
    const std::string once = folder().file("once.xml");
    const std::string twice = folder().file("twice.xml");
    try {
        config.save(once);
    } catch (const Error&) {
        return 0;  // a value the file form cannot carry
    }
    AcqConfig again;
    again.load(once);
    again.save(twice);
    check(fuzzinput::readBytes(once) == fuzzinput::readBytes(twice));
    return 0;
}
