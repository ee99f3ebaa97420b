#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "acquisition/tilestore/RoiDims.h"

class IImage;
namespace boost {
namespace serialization {
class access;
}
}  // namespace boost

// A rectangle of an 8-bit image with its pixels: xSz x ySz bytes, row after
// row from the top, no gap between rows; no buffer for an empty rectangle.
// Failed checks raise Error (logger "TileStore") with the check's text.
class RoiData {
public:
    RoiData();
    RoiData(std::uint16_t x, std::uint16_t y, std::uint16_t xsz, std::uint16_t ysz,
            unsigned char* buffer);
    RoiData(std::uint16_t x, std::uint16_t y, std::uint16_t xsz, std::uint16_t ysz,
            IImage& image);
    RoiData(const RoiData& other);
    RoiData& operator=(const RoiData& other);
    virtual ~RoiData();

    // Copies xsz x ysz bytes from buffer.
    void init(std::uint16_t x, std::uint16_t y, std::uint16_t xsz, std::uint16_t ysz,
              unsigned char* buffer);
    // Takes the rectangle from a full 8-bit image, clipped at its right and
    // bottom border.
    void init(std::uint16_t x, std::uint16_t y, std::uint16_t xsz, std::uint16_t ysz,
              IImage& image);
    // Takes a rectangle lying inside roi from roi's pixels.
    void init(std::uint16_t x, std::uint16_t y, std::uint16_t xsz, std::uint16_t ysz,
              const RoiData& roi);

    // Copies roi's pixels of the area both rectangles share.
    void copyData(const RoiData& roi);
    // Copies roi's pixels of one rectangle inside the shared area.
    void copyData(const RoiData& roi, std::uint16_t x, std::uint16_t y, std::uint16_t xsz,
                  std::uint16_t ysz);

    // Paints the pixels into a full 8-bit image large enough for them.
    void toImg(IImage& image) const;

    // Pieces that cover both rectangles without overlap, in horizontal bands
    // from the top (empty when the rectangles do not overlap); where they
    // overlap, the pixels of the piece starting further left (on equal
    // origins column, those of the lower piece).
    std::vector<std::shared_ptr<RoiData>> rearrange(const RoiData& roi) const;

    const unsigned char* getBuffer() const { return _buffer.get(); }
    const RoiDims& dims() const { return _dims; }
    std::uint16_t xOrg() const { return _dims._xOrg; }
    std::uint16_t yOrg() const { return _dims._yOrg; }
    std::uint16_t xSz() const { return _dims._xSz; }
    std::uint16_t ySz() const { return _dims._ySz; }

    void compressBufferOnSerialization(bool compress) { _bCompressed = compress; }
    bool isBufferCompressedOnSerialization() const { return _bCompressed; }

    // Instantiated for the archive library's XML and binary archives and the
    // library's bounded binary input archive.
    template <class Archive>
    void serialize(Archive& archive, const unsigned int version);

protected:
    void internCopy(const RoiData& other);
    std::uint16_t& xOrg() { return _dims._xOrg; }
    std::uint16_t& yOrg() { return _dims._yOrg; }
    std::uint16_t& xSz() { return _dims._xSz; }
    std::uint16_t& ySz() { return _dims._ySz; }

private:
    friend class boost::serialization::access;
    template <class Archive>
    void save(Archive& archive, const unsigned int version) const;
    template <class Archive>
    void load(Archive& archive, const unsigned int version);

    // A new buffer for the current rectangle (none when it is empty).
    void allocate();
    std::size_t byteSize() const
    {
        return static_cast<std::size_t>(_dims._xSz) * _dims._ySz;
    }

    std::unique_ptr<unsigned char[]> _buffer;
    RoiDims _dims;
    bool _bCompressed = true;
};
