// Image collection files (XML or binary) under arbitrary bytes. Every
// failure must be the library's Error or the archive library's exception and
// leave the collection as it was; a collection that loads saves in both
// forms, and those files load to collections saving the same bytes.
#include <boost/archive/archive_exception.hpp>
#include <cmath>
#include <string>

#include "acquisition/shotkit/ImageExt.h"
#include "acquisition/tilestore/PiecewiseImg.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzLogging.h"
#include "platform/mishap/Error.h"

namespace {

using fuzzinput::check;

const fuzzinput::Folder& folder()
{
    static const fuzzinput::Folder f("imgcoll");
    return f;
}

bool savable(const ImgColl& coll)
{
    for (const ImageExt& r : coll)
        if (r.bPiecewise ? !r.piecewiseImg : !r.image) return false;
    return true;
}

bool finite(const ImgColl& coll)
{
    for (const ImageExt& r : coll)
        if (!std::isfinite(r.hwChrono) || !std::isfinite(r.swChrono) || !std::isfinite(r.temperature))
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = fuzzlog::discardLogging();
    (void)quiet;
    const std::string input = folder().file("input.img");
    fuzzinput::writeBytes(input, data, size);
    ImgColl coll;
    coll.resize(1);
    coll[0].poseId = "kept";
    try {
        coll.load(input);
    } catch (const Error&) {
        check(coll.size() == 1 && coll[0].poseId == "kept");
        return 0;
    } catch (const boost::archive::archive_exception&) {
        check(coll.size() == 1 && coll[0].poseId == "kept");
        return 0;
    }
    check(savable(coll));
    for (const bool xml : {false, true}) {
        const std::string once = folder().file(xml ? "once.xml" : "once.img");
        const std::string twice = folder().file(xml ? "twice.xml" : "twice.img");
        if (xml && !finite(coll)) {
            // refused by the XML form, which cannot read such numbers back
            bool refused = false;
            try {
                coll.save_xml(once);
            } catch (const Error&) {
                refused = true;
            }
            check(refused);
            continue;
        }
        xml ? coll.save_xml(once) : coll.save_binary(once);
        ImgColl again;
        again.load(once);
        check(again.size() == coll.size());
        xml ? again.save_xml(twice) : again.save_binary(twice);
        check(fuzzinput::readBytes(once) == fuzzinput::readBytes(twice));
    }
    return 0;
}
