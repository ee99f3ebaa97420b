/*
 * Builds a pixel-wise mean by summing images into one buffer and dividing it when the last one
 * arrives. The order of calls is init, then addImage until the work is complete, then
 * getMeanImage; anything else raises. A further mean starts with another init, while reset returns
 * to the state before the first.
 */
#include "acquisition/grabmaster/MeanImgCtrl.h"

#include <cstdint>

#include "acquisition/grabmaster/GrabMasterLogger.h"
#include "platform/pixops/IImage.h"

namespace {
#undef GRABMASTER_SOURCE
#define GRABMASTER_SOURCE "MeanImgCtrl"
}

MeanImgCtrl::MeanImgCtrl() = default;
MeanImgCtrl::~MeanImgCtrl() = default;

void MeanImgCtrl::init(unsigned int n)
{
    GRABMASTER_CHECK(n != 0, "Invalid number images for mean, should not be null");
    _nbImagesForMean = n;
    _nbAddedImages = 0;
    // The buffer starts empty and takes its size from the first image; its pixel type is settled
    // here by the count. Replacing it invalidates pointers obtained from getMeanImage.
    _pMeanImage = std::make_unique<IImage>(ISize(0, 0), n == 1 ? IDataType::UChar : IDataType::Float);
}

void MeanImgCtrl::checkInit() const
{
    GRABMASTER_CHECK(_nbImagesForMean != 0, "Call init before use");
}

void MeanImgCtrl::addImage(IImage* image)
{
    // This check also raises before init, through checkInit. The checks come before the pixels and
    // the counter change, so a refused image does not count.
    GRABMASTER_CHECK(!getBoolWorkComplete(), "Current work already complete, can't add image for mean");
    GRABMASTER_CHECK(image && image->getDataType() == IDataType::UChar,
                     "Invalid input image type for image mean");
    if (_nbAddedImages == 0) {
        _pMeanImage->setSize(image->getSize());
        _pMeanImage->copy(image);
    } else {
        GRABMASTER_CHECK(image->getSize() == _pMeanImage->getSize(),
                         "Invalid image size, can't process mean image");
        // sum(x, y) += image(x, y)
        for (int y = 0; y < image->getHeight(); ++y) {
            const std::uint8_t* in = image->row<std::uint8_t>(y);
            float* sum = _pMeanImage->row<float>(y);
            for (int x = 0; x < image->getWidth(); ++x) sum[x] += in[x];
        }
    }
    ++_nbAddedImages;
    // Divides once, in place, after the last sum: pixels 10, 20 and 33 with a count of 3 add up to
    // 63 and give 21. A count of 1 is left out because its buffer is 8-bit and must not be
    // accessed as float.
    if (_nbAddedImages == _nbImagesForMean && _nbImagesForMean != 1) {
        const float n = static_cast<float>(_nbImagesForMean);
        for (int y = 0; y < _pMeanImage->getHeight(); ++y) {
            float* sum = _pMeanImage->row<float>(y);
            for (int x = 0; x < _pMeanImage->getWidth(); ++x) sum[x] /= n;
        }
    }
}

IImage* MeanImgCtrl::getMeanImage()
{
    GRABMASTER_CHECK(getBoolWorkComplete(), "Current work not complete, can't get mean image");
    return _pMeanImage.get();
}

const IImage* MeanImgCtrl::getMeanImage() const
{
    GRABMASTER_CHECK(getBoolWorkComplete(), "Current work not complete, can't get mean image");
    return _pMeanImage.get();
}

IDataType MeanImgCtrl::getMeanImageDataType() const
{
    checkInit();
    return _pMeanImage->getDataType();
}

unsigned int MeanImgCtrl::getNbImagesForMean() const
{
    checkInit();
    return _nbImagesForMean;
}

unsigned int MeanImgCtrl::getNbAddedImages() const
{
    checkInit();
    return _nbAddedImages;
}

unsigned int MeanImgCtrl::getNbRemainingImages() const
{
    checkInit();
    // Cannot wrap below zero, as addImage refuses images beyond the count.
    return _nbImagesForMean - _nbAddedImages;
}

bool MeanImgCtrl::getBoolWorkComplete() const
{
    checkInit();
    return _nbAddedImages == _nbImagesForMean;
}

void MeanImgCtrl::reset()
{
    _nbImagesForMean = 0;
    _nbAddedImages = 0;
    _pMeanImage.reset();
}
