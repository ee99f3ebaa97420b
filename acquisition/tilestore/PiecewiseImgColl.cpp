/*
 * Writes a vector of shared images to a binary archive through win::safeSave and reads it back,
 * replacing the current contents only after a complete read.
 */
#include "acquisition/tilestore/PiecewiseImgColl.h"

#include <boost/archive/binary_oarchive.hpp>
#include <fstream>

#include "acquisition/tilestore/TileStoreArchive.h"
#include "acquisition/tilestore/TileStoreLogger.h"
#include "platform/win/SafeSave.h"

PiecewiseImgColl::PiecewiseImgColl() = default;
PiecewiseImgColl::PiecewiseImgColl(const PiecewiseImgColl& other) = default;
PiecewiseImgColl& PiecewiseImgColl::operator=(const PiecewiseImgColl& other) = default;
PiecewiseImgColl::~PiecewiseImgColl() = default;

void PiecewiseImgColl::save(const std::string& path, bool /*compress*/)
{
    // Unlike PiecewiseImg::save, this method does not first set the compression flag on the
    // pieces.
    const win::SaveStatus status = win::safeSave(path, [this](std::ostream& os) {
        boost::archive::binary_oarchive archive(os);
        archive << boost::serialization::make_nvp("PiecewiseImgColl", *this);
    });
    TILESTORE_CHECK(status == win::SaveStatus::Ok, "save " + path);
}

void PiecewiseImgColl::load(const std::string& path)
{
    // Binary mode keeps the Windows runtime from translating line-ending bytes inside the archive.
    std::ifstream is(path, std::ios::binary);
    if (!is)
        boost::serialization::throw_exception(
            boost::archive::archive_exception(boost::archive::archive_exception::input_stream_error));
    PiecewiseImgColl read;
    {
        tilestore::BinaryIArchive archive(is);
        archive >> boost::serialization::make_nvp("PiecewiseImgColl", read);
    }
    *this = read;
}
