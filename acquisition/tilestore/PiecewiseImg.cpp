/*
 * Keeps chosen rectangles of an image as pieces ordered by origin, paints them back and stores
 * them in a binary archive. RoiData does the pixel work, while this code manages the collection.
 * Pieces may overlap until rearrange replaces them with disjoint bands.
 */
#include "acquisition/tilestore/PiecewiseImg.h"

#include <boost/archive/binary_oarchive.hpp>
#include <fstream>
#include <list>

#include "acquisition/tilestore/TileStoreArchive.h"
#include "acquisition/tilestore/TileStoreLogger.h"
#include "platform/pixops/IImage.h"
#include "platform/win/SafeSave.h"

PiecewiseImg::PiecewiseImg() = default;
PiecewiseImg::PiecewiseImg(const PiecewiseImg& other) = default;
PiecewiseImg& PiecewiseImg::operator=(const PiecewiseImg& other) = default;
PiecewiseImg::~PiecewiseImg() = default;

void PiecewiseImg::initFromImg(IImage& image, const std::vector<RoiDims>& rectangles)
{
    _nImgWidth = static_cast<std::uint16_t>(image.getWidth());
    _nImgHeight = static_cast<std::uint16_t>(image.getHeight());
    roiColl.clear();
    for (const RoiDims& r : rectangles)
        roiColl.insert(std::make_shared<RoiData>(r._xOrg, r._yOrg, r._xSz, r._ySz, image));
}

void PiecewiseImg::toImage(IImage& image) const
{
    // Painting follows the sort order, so where pieces overlap, the one starting lower or further
    // right covers the other.
    for (const auto& roi : roiColl) roi->toImg(image);
}

void PiecewiseImg::addRoi(const std::shared_ptr<RoiData>& roi)
{
    // The sort order reads every piece.
    TILESTORE_CHECK(roi != nullptr, "pRoi");
    // The piece is shared with the caller; changing its origin while it is in the set would break
    // the sort order.
    roiColl.insert(roi);
}

void PiecewiseImg::clear() { roiColl.clear(); }

void PiecewiseImg::rearrange()
{
    std::list<std::shared_ptr<RoiData>> work(roiColl.begin(), roiColl.end());
    std::list<std::shared_ptr<RoiData>> accepted;
    // No two pieces in accepted ever overlap, so the result is complete once work is empty.
    while (!work.empty()) {
        const std::shared_ptr<RoiData> w = work.front();
        bool split = false;
        for (auto a = accepted.begin(); a != accepted.end(); ++a) {
            std::vector<std::shared_ptr<RoiData>> bands = (*a)->rearrange(*w);
            if (bands.empty()) continue;
            accepted.erase(a);
            work.pop_front();
            // w was not tested against the accepted pieces after a, so the bands must go through
            // work again.
            work.insert(work.end(), bands.begin(), bands.end());
            split = true;
            break;
        }
        if (!split) {
            accepted.push_back(w);
            work.pop_front();
        }
    }
    roiColl = RoiColl(accepted.begin(), accepted.end());
}

void PiecewiseImg::setImgSz(std::uint16_t width, std::uint16_t height)
{
    _nImgWidth = width;
    _nImgHeight = height;
}

void PiecewiseImg::save(const std::string& path)
{
    // The flag is set on the pieces themselves, so other images sharing them get it too.
    for (const auto& roi : roiColl) roi->compressBufferOnSerialization(_bCompressOnSerialization);
    const win::SaveStatus status = win::safeSave(path, [this](std::ostream& os) {
        boost::archive::binary_oarchive archive(os);
        archive << boost::serialization::make_nvp("PiecewiseImg", *this);
    });
    TILESTORE_CHECK(status == win::SaveStatus::Ok, "save " + path);
}

void PiecewiseImg::load(const std::string& path)
{
    std::ifstream is(path, std::ios::binary);
    if (!is)
        boost::serialization::throw_exception(
            boost::archive::archive_exception(boost::archive::archive_exception::input_stream_error));
    // Filled separately and assigned only after the whole archive is read, so an exception cannot
    // leave a half-loaded image.
    PiecewiseImg read;
    {
        tilestore::BinaryIArchive archive(is);
        archive >> boost::serialization::make_nvp("PiecewiseImg", read);
    }
    *this = read;
}
