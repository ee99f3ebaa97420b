// Bundle archives under arbitrary bytes. Every failure must be the bundle
// library's error and leave the container empty; a container that restores
// saves again, and that file restores to a container saving the same bytes.
#include <string>

#include "bundle/adjuststore/AdjustStoreError.h"
#include "bundle/adjuststore/Container.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzLogging.h"

namespace {

using fuzzinput::check;

const fuzzinput::Folder& folder()
{
    static const fuzzinput::Folder f("bundle");
    return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = fuzzlog::discardLogging();
    (void)quiet;
    const std::string input = folder().file("input.bdl");
    fuzzinput::writeBytes(input, data, size);
    bdl::Container container;
    try {
        container.restore(input);
    } catch (const bdl::BundleError&) {
        check(container.getNbTotObjects() == 0);
        return 0;
    }
    const std::string once = folder().file("once.bdl");
    container.save(once);
    bdl::Container again;
    again.restore(once);
    check(again.getNbTotObjects() == container.getNbTotObjects());
    const std::string twice = folder().file("twice.bdl");
    again.save(twice);
    check(fuzzinput::readBytes(once) == fuzzinput::readBytes(twice));
    return 0;
}
