#pragma once

#include <cstddef>

#include "library/processing/math/CostFun.h"

class IImage;

namespace tgt {

// Residuals of a grey-level model over an analysis window of a Float image,
// one per pixel, rows outer: the image, the window and their checks shared
// by the model cost functions.
class ImageWindowCostFun : public CostFun {
public:
    ~ImageWindowCostFun() override;

    // A Float image (not owned); the window becomes the whole image.
    void setImage(IImage* image);
    // x1, y1 exclusive; initialises (x1 - x0)(y1 - y0) residuals of the
    // model's parameters.
    void setAnalysisWindows(int x0, int y0, int x1, int y1);

protected:
    explicit ImageWindowCostFun(unsigned int paramCount);

    // Throws unless p has the model's size and the window lies in the image.
    void checkEvaluation(const Vector& p) const;

    // After a new image (drop what was computed from the old one).
    virtual void imageChanged() {}
    // After a new window of m residuals and w columns (size the scratch).
    virtual void windowChanged(unsigned int m, std::size_t w);

    IImage* _image = nullptr;
    int _x0 = -1, _y0 = -1, _x1 = -1, _y1 = -1;

private:
    unsigned int _paramCount;
};

}  // namespace tgt
