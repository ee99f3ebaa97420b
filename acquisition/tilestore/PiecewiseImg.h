#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "acquisition/tilestore/RoiData.h"

// Pieces in rows from the top, each row from the left; pieces with the same
// origin are all kept, in the order they were added.
struct RoiDataSortCriterion {
    bool operator()(const std::shared_ptr<RoiData>& a, const std::shared_ptr<RoiData>& b) const
    {
        const RoiDims& da = a->dims();
        const RoiDims& db = b->dims();
        if (da._yOrg != db._yOrg) return da._yOrg < db._yOrg;
        return da._xOrg < db._xOrg;
    }
};

// An 8-bit image of which only some rectangles are kept. Copies share their
// pieces with their source.
class PiecewiseImg {
public:
    using RoiColl = std::multiset<std::shared_ptr<RoiData>, RoiDataSortCriterion>;

    PiecewiseImg();
    PiecewiseImg(const PiecewiseImg& other);
    PiecewiseImg& operator=(const PiecewiseImg& other);
    virtual ~PiecewiseImg();

    // The image's size and one piece per rectangle, cut from image (clipped
    // at its border). A refused rectangle raises and leaves the pieces made
    // before it.
    void initFromImg(IImage& image, const std::vector<RoiDims>& rectangles);
    // Paints every piece into image (8-bit, at least the stored size); the
    // image is neither sized nor cleared.
    void toImage(IImage& image) const;

    void addRoi(const std::shared_ptr<RoiData>& roi);
    void clear();
    // Splits overlapping pieces until no two overlap; the covered pixels stay
    // the same.
    void rearrange();

    void setImgSz(std::uint16_t width, std::uint16_t height);
    std::uint16_t getImgWidth() const { return _nImgWidth; }
    std::uint16_t getImgHeight() const { return _nImgHeight; }
    const RoiColl& getRoiColl() const { return roiColl; }

    void compressOnSerialization(bool compress) { _bCompressOnSerialization = compress; }
    bool isCompressedOnSerialization() const { return _bCompressOnSerialization; }

    // One image alone in a binary archive file. save first gives every piece
    // the image's compression flag. load raises the archive library's
    // exception or Error on a damaged file and then leaves the image as it
    // was.
    void save(const std::string& path);
    void load(const std::string& path);

    template <class Archive>
    void serialize(Archive& archive, const unsigned int version);

protected:
    RoiColl roiColl;

private:
    friend class boost::serialization::access;

    std::uint16_t _nImgWidth = 0;
    std::uint16_t _nImgHeight = 0;
    bool _bCompressOnSerialization = false;
};
