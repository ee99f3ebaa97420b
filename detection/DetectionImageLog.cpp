// Image logs of a detection pass: per camera, the regions of the image
// around the detected blobs with the acquisition metadata of the sample, the
// two cameras of a frame in one binary archive file.

#include "detection/DetectionImageLog.h"

#include <log4cplus/logger.h>

#include <iomanip>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

#include "acquisition/grabmaster/GrabParams.h"
#include "acquisition/shotkit/ImageExt.h"
#include "cameras/ImageSample.h"
#include "detection/AnalyzerLogger.h"
#include "detection/OmbrelDetection.h"
#include "platform/pixops/IImage.h"

namespace {

// Origin and size along one axis: sizes in 16 bits, unsigned arithmetic.
void dilAxis(unsigned long first, unsigned long last, unsigned int extent, std::uint16_t& origin,
             std::uint16_t& size)
{
    // Both bounds are narrowed to 32 bits before the arithmetic, so the sums below stay in
    // unsigned 32-bit values whatever the width of unsigned long.
    const std::uint32_t lo = static_cast<std::uint32_t>(first);
    const std::uint32_t hi = static_cast<std::uint32_t>(last);
    // Bounds 100 and 120 give size 50, centre 110 and half 25, so the region starts at 85. The
    // result is kept in 16 bits.
    size = static_cast<std::uint16_t>(hi - lo + 30u);
    const std::uint32_t centre = (hi + lo) / 2u;
    const std::uint32_t half = size / 2u;
    // The comparison comes before the subtraction because centre - half would wrap round in
    // unsigned arithmetic. Bounds 2 and 10 give size 38, centre 6 and half 19: the origin becomes
    // 0 and the size stays 38. At the far side, bounds 620 and 638 in an extent of 640 give origin
    // 605 and size 48, which the cut below reduces to 35.
    origin = static_cast<std::uint16_t>(half > centre ? 0u : centre - half);
    // Cut at the far border, so that nothing past the image is read.
    if (origin >= extent)
        size = 0;
    else if (static_cast<std::uint32_t>(origin) + size > extent)
        size = static_cast<std::uint16_t>(extent - origin);
}

}  // namespace

RoiDims blobImageRegion(unsigned long c0, unsigned long c1, unsigned long r0, unsigned long r1,
                        unsigned int width, unsigned int height)
{
    RoiDims r;
    // The two axes are independent; each call writes its origin and size straight into the 16-bit
    // members of the result.
    dilAxis(c0, c1, width, r._xOrg, r._xSz);
    dilAxis(r0, r1, height, r._yOrg, r._ySz);
    return r;
}

void OmbrelDetection::genPiecewiseImg(const grabMaster::GrabParams& gp, const ImageSample& sample,
                                      ImageExt& record, unsigned char camera,
                                      const std::string& name)
{
    IImage* image = sample.getImage();
    if (!image) ANALYZER_THROW("image log: the sample holds no image");
    const unsigned int width = static_cast<unsigned int>(image->getWidth());
    const unsigned int height = static_cast<unsigned int>(image->getHeight());
    std::vector<RoiDims> regions;
    for (unsigned int i = 0; i < _localizer.getNbBlobs(camera); ++i) {
        unsigned long c0 = 0, c1 = 0, r0 = 0, r1 = 0;
        _localizer.getMargeBlob(camera, i, c0, c1, r0, r1);
        const RoiDims region = blobImageRegion(c0, c1, r0, r1, width, height);
        // A region is empty when its origin falls at or past the image border. It is dropped here,
        // so the number of regions can be lower than the number of blobs.
        if (region._xSz > 0 && region._ySz > 0) regions.push_back(region);
    }

    // With no blob the list is empty and the record is still filled, so the acquisition metadata
    // is kept for that camera.
    record.setImg(*image, regions);
    record.imgCompressed = true;
    record.regulationDone = true;
    record.camStatus = static_cast<su::StereoCamId>(camera);
    double hwDate = 0.0;
    // Date, gain and shutter are copied only when the sample reports them; otherwise the record
    // keeps the value it already had.
    if (sample.getHWDate(hwDate)) record.hwChrono = hwDate;
    record.swChrono = sample.getSWDate();
    record.temperature = sample.getTemperature();
    record.lightMode = vis::FirstLightMode;
    long gain = 0;
    if (sample.getGain(gain)) record.gain = static_cast<std::int32_t>(gain);
    unsigned long shutter = 0;
    if (sample.getShutter(shutter)) record.shutter = static_cast<std::uint32_t>(shutter);
    record.grabRequestId = gp.getId();
    // Offsets 0 with the full width and height describe the whole image, which is the frame the
    // region origins are expressed in.
    record.xOffset = 0;
    record.yOffset = 0;
    record.xSz = width;
    record.ySz = height;
    record.poseId = name;
}

void OmbrelDetection::genPiecewiseImg(const grabMaster::GrabParams& gp, const ImageSample& img0,
                                      const ImageSample& img1, const std::string& name,
                                      ImageExt& record0, ImageExt& record1)
{
    // The index selects both the blob list and the camera stamped on the record, so img0 must come
    // from camera 0 and img1 from camera 1.
    genPiecewiseImg(gp, img0, record0, 0, name);
    genPiecewiseImg(gp, img1, record1, 1, name);
}

void OmbrelDetection::logImages(unsigned long frame, grabMaster::GrabParams& gp,
                                const ImageSample& img0, const ImageSample& img1)
{
    ANALYZER_TRACE("OmbrelDetection::logImages(" << frame << ", ...)");
    log4cplus::Logger data = log4cplus::Logger::getInstance("Ombrel.Processing.Detection.Data");
    if (!data.isEnabledFor(log4cplus::INFO_LOG_LEVEL)) return;
    // No directory was given: the images are not kept.
    if (_sImageLogPath.empty()) return;

    std::ostringstream text;
    text.imbue(std::locale::classic());
    // Frame 42 becomes 0000000042. The classic locale keeps digit grouping out of the name, and
    // numbers longer than ten digits are written whole.
    text << std::setfill('0') << std::setw(10) << frame;
    const std::string name = text.str();

    ImageExt record0, record1;
    genPiecewiseImg(gp, img0, img1, name, record0, record1);
    ImgColl images;
    images.push_back(record0);
    images.push_back(record1);
    std::string path = _sImageLogPath;
    // back() needs a non-empty string, which the early return on an empty path ensures.
    if (path.back() != '/') path += '/';
    images.save_binary(path + name + ".img");
}
