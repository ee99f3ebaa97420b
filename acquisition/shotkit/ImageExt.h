#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/tilestore/RoiDims.h"
#include "support/eyebits/CamGUID.h"
#include "vision/sightkit/Serializer.h"

class IImage;
class PiecewiseImg;

// One grabbed image with what is known of its grab: the whole image, or the
// pieces kept of it. The producer fills the fields directly. Copies share
// the image and the pieces with their source.
struct ImageExt {
    ImageExt();
    ImageExt(const ImageExt& other);
    ImageExt& operator=(const ImageExt& other);
    ~ImageExt();

    // Keeps the whole image; drops the pieces.
    void setImg(const std::shared_ptr<IImage>& img);
    // Keeps the rectangles of an 8-bit image as pieces (clipped at its
    // border); drops the whole image. A refused rectangle raises and leaves
    // the record as it was.
    void setImg(IImage& img, const std::vector<RoiDims>& rectangles);
    // The whole image; for a piecewise record, an 8-bit image of the stored
    // size, zero where no piece lies, made on the first call and kept.
    std::shared_ptr<IImage> getImg();

    std::shared_ptr<IImage> image;
    std::shared_ptr<PiecewiseImg> piecewiseImg;
    bool bPiecewise = false;
    su::StereoCamId camStatus = su::Camera0;
    su::CamGUID guid;
    std::string grabRequestId;
    std::string poseId;
    vis::LightMode lightMode = vis::FirstLightMode;
    std::uint32_t shutter = 0;  // camera units
    std::int32_t gain = 0;      // camera units
    double hwChrono = -1.0;     // ms; -1: none
    double swChrono = -1.0;     // ms; -1: none
    bool regulationDone = false;
    std::uint32_t xOffset = 0, yOffset = 0, xSz = 0, ySz = 0;  // on the sensor, pixels
    double temperature = 0.0;                                  // degrees Celsius
    bool imgCompressed = false;

    // Instantiated for the archive library's XML and binary archives and the
    // bounded input archives of the piecewise image library. A record with
    // neither an image nor pieces has no archive form (Error).
    template <class Archive>
    void save(Archive& archive, const unsigned int version) const;
    template <class Archive>
    void load(Archive& archive, const unsigned int version);
    template <class Archive>
    void serialize(Archive& archive, const unsigned int version);
};

// Records in order, written to one file as an XML or a binary archive.
class ImgColl : public std::vector<ImageExt> {
public:
    // XML archive, root element "images".
    void save_xml(const std::string& path) const;
    // Binary archive.
    void save_binary(const std::string& path) const;
    // Reads either form (a file starting "<?xml" is XML). A damaged file
    // raises the archive library's exception or Error and leaves the
    // collection as it was.
    void load(const std::string& path);
};
