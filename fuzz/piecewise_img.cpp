// Piecewise image files under arbitrary bytes. Every failure must be the
// library's Error or the archive library's exception and leave the image as
// it was; an image that loads saves, and that file loads to an image saving
// the same bytes.
#include <boost/archive/archive_exception.hpp>
#include <string>

#include "acquisition/tilestore/PiecewiseImg.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzLogging.h"
#include "platform/mishap/Error.h"

namespace {

using fuzzinput::check;

const fuzzinput::Folder& folder()
{
    static const fuzzinput::Folder f("piecewise");
    return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = fuzzlog::discardLogging();
    (void)quiet;
    const std::string input = folder().file("input.pwi");
    fuzzinput::writeBytes(input, data, size);
    PiecewiseImg img;
    img.setImgSz(3, 4);
    try {
        img.load(input);
    } catch (const Error&) {
        check(img.getImgWidth() == 3 && img.getRoiColl().empty());
        return 0;
    } catch (const boost::archive::archive_exception&) {
        check(img.getImgWidth() == 3 && img.getRoiColl().empty());
        return 0;
    }
    for (const auto& roi : img.getRoiColl()) {
        const RoiData& piece = *roi;
        check((piece.getBuffer() != nullptr) == (piece.xSz() > 0 && piece.ySz() > 0));
    }
    const std::string once = folder().file("once.pwi");
    img.save(once);
    PiecewiseImg again;
    again.load(once);
    check(again.getRoiColl().size() == img.getRoiColl().size());
    const std::string twice = folder().file("twice.pwi");
    again.save(twice);
    check(fuzzinput::readBytes(once) == fuzzinput::readBytes(twice));
    if (img.getRoiColl().size() <= 64) {
        try {
            img.rearrange();
        } catch (const Error&) {
            // pieces reaching past column 65535
        }
    }
    return 0;
}
