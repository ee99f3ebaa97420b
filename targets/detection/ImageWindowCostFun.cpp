/*
 * Keeps the image and the pixel window from which a model cost function takes its residuals.
 * setImage widens the window to the whole image but does not size the residuals;
 * setAnalysisWindows does that, so it has to come after setImage. checkEvaluation compares window
 * and image when an evaluation asks for it.
 */
#include "targets/detection/ImageWindowCostFun.h"

#include "platform/pixops/IImage.h"
#include "targets/detection/SpotKitError.h"

namespace tgt {

ImageWindowCostFun::ImageWindowCostFun(unsigned int paramCount) : _paramCount(paramCount)
{
    setBoolAnaDer(true);
    // The windows' RMS and SEUW are those of their residuals.
    setRmsOfResiduals(true);
}

ImageWindowCostFun::~ImageWindowCostFun() = default;

void ImageWindowCostFun::setImage(IImage* image)
{
    if (image == nullptr) SPOTKIT_THROW("Bad pointer");
    image->resetCheck();
    if (image->getDataType() != IDataType::Float) SPOTKIT_THROW("Image type must be float");
    _image = image;
    _x0 = 0;
    _y0 = 0;
    _x1 = image->getWidth();
    _y1 = image->getHeight();
    imageChanged();
}

void ImageWindowCostFun::setAnalysisWindows(int x0, int y0, int x1, int y1)
{
    // The image bounds are not tested here but in checkEvaluation.
    if (!(x0 < x1 && y0 < y1)) SPOTKIT_THROW("Invalid ROI");
    _x0 = x0;
    _y0 = y0;
    _x1 = x1;
    _y1 = y1;
    // The window (2, 3) to (7, 5) gives 5 * 2 = 10 residuals in rows of 5.
    const unsigned int m = static_cast<unsigned int>(x1 - x0) * static_cast<unsigned int>(y1 - y0);
    initCostFun(m, _paramCount);
    windowChanged(m, static_cast<std::size_t>(x1 - x0));
}

void ImageWindowCostFun::windowChanged(unsigned int, std::size_t) {}

void ImageWindowCostFun::checkEvaluation(const Vector& p) const
{
    if (p.size() != _paramCount) SPOTKIT_THROW("Wrong parameters size");
    if (_image == nullptr) SPOTKIT_THROW("Bad pointer");
    if (_x0 < 0 || _y0 < 0 || _x1 > _image->getWidth() || _y1 > _image->getHeight())
        SPOTKIT_THROW("Invalid ROI");
}

}  // namespace tgt
