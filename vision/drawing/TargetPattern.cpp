/*
 * Builds matching kernels: the public functions check the sizes, then makePattern draws the shape,
 * blurs it and wraps the result in a new IKernel.
 */
#include "vision/drawing/TargetPattern.h"

#include "platform/pixops/IDBlurImg.h"
#include "platform/pixops/IImage.h"
#include "vision/drawing/Draw.h"
#include "vision/drawing/DrawingError.h"

namespace drw {

namespace {

IKernel* makePattern(int size, float blur, const AbstractShape2D& shape)
{
    IImage image(ISize(size, size), IDataType(64));
    // draw leaves pixels outside the shape alone, so they must be 0 beforehand.
    image.zeroed();
    // The integer division is exact because size is odd: 7 gives 3.
    const double c = (size - 1) / 2;
    draw(&image, shape, Ipp::Point<double>(c, c), 0.0, 255.0, 0.0, 500);
    IDBlurImg blurred(&image);
    blurred.setAlpha(blur);
    blurred.resetCheck();
    return new IKernel(IDataType(64), blurred.getData(), size, size);
}

}  // namespace

IKernel* getCircularTargetPattern(int patternSize, float blurFactor, double radius)
{
    if (patternSize % 2 == 0) DRAWING_THROW("Pattern size must be odd");
    if (radius > (patternSize - 1) / 2)
        DRAWING_THROW("Invalid arguments, diameter must be inferior to pattern size");
    return makePattern(patternSize, blurFactor, Ellipse(2 * radius, 2 * radius));
}

IKernel* getSquareTargetPattern(int patternSize, float blurFactor, double length)
{
    if (patternSize % 2 == 0) DRAWING_THROW("Pattern size must be odd");
    // A length equal to patternSize passes: 7 covers -0.5 to 6.5, the whole image.
    if (length > patternSize)
        DRAWING_THROW("Invalid arguments, length must be inferior to pattern size");
    return makePattern(patternSize, blurFactor, Rectangle(length, length));
}

}  // namespace drw
