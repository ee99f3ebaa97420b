#pragma once

#include <memory>

#include "platform/pixops/IDataType.h"

class IImage;

// Averages a fixed number of 8-bit images into one image: 8-bit for a count
// of 1 (the image itself), else 32-bit float. Used on one thread.
class MeanImgCtrl {
public:
    MeanImgCtrl();
    ~MeanImgCtrl();
    MeanImgCtrl(const MeanImgCtrl&) = delete;
    MeanImgCtrl& operator=(const MeanImgCtrl&) = delete;

    // Starts a new mean of n images (n > 0).
    void init(unsigned int n);
    // An 8-bit image of the size of the first one; a refused image leaves the
    // mean as it was.
    void addImage(IImage* image);
    // Once every image was added.
    IImage* getMeanImage();
    const IImage* getMeanImage() const;
    IDataType getMeanImageDataType() const;
    unsigned int getNbImagesForMean() const;
    unsigned int getNbAddedImages() const;
    unsigned int getNbRemainingImages() const;
    bool getBoolWorkComplete() const;
    bool isInit() const { return _nbImagesForMean != 0; }
    void reset();

private:
    void checkInit() const;

    std::unique_ptr<IImage> _pMeanImage;
    unsigned int _nbImagesForMean = 0;
    unsigned int _nbAddedImages = 0;
};
