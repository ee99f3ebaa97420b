/*
 * Computes the horizontal and vertical 3 x 3 Sobel derivatives of the region and their magnitude.
 * update reads the region with a one-pixel margin, works in doubles, then converts the derivatives
 * into the byte buffers _gx and _gy and stores the magnitude as the output image. The two getters
 * bring all this up to date before handing out a buffer.
 */
#include "platform/pixops/ISobelXYImg.h"

#include <cmath>

ISobelXYImg::ISobelXYImg(IImage* source)
{
    if (source) setParent(source, 0);
}

ISobelXYImg::~ISobelXYImg() = default;

void* ISobelXYImg::getSobelXBuffer(IDataType& type)
{
    // Must come first, as update can change the type and move the buffer. For the same reason the
    // returned pointer holds only until a later update.
    resetCheck();
    type = _gradType;
    return _gx.data();
}

void* ISobelXYImg::getSobelYBuffer(IDataType& type)
{
    resetCheck();
    type = _gradType;
    return _gy.data();
}

void ISobelXYImg::update()
{
    const IImage& src = sourceImage();
    const Region r = inputRegion(src);
    const int w = r.width, h = r.height;
    const std::size_t n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    const int pw = w + 2;
    _in.resize(static_cast<std::size_t>(pw) * static_cast<std::size_t>(h + 2));
    // The margin takes the nearest source pixels where it leaves the image, so border pixels need
    // no special case.
    pixops_detail::readRegionExtended(src, r.x - 1, r.y - 1, pw, h + 2, _in.data());
    _dx.resize(n);
    _dy.resize(n);
    _magnitude.resize(n);
    for (int y = 0; y < h; ++y) {
        const double* a = _in.data() + static_cast<std::size_t>(y) * pw;  // row y - 1
        const double* b = a + pw;
        const double* c = b + pw;
        for (int x = 0; x < w; ++x) {
            // Column x of the region is at index x + 1 here, so x and x + 2 are its neighbours.
            // The weights are not normalised: a vertical edge from 0 to 10 gives 40.
            const double gx = (a[x + 2] + 2.0 * b[x + 2] + c[x + 2]) - (a[x] + 2.0 * b[x] + c[x]);
            const double gy = (c[x] + 2.0 * c[x + 1] + c[x + 2]) - (a[x] + 2.0 * a[x + 1] + a[x + 2]);
            const std::size_t i = static_cast<std::size_t>(y) * w + x;
            _dx[i] = gx;
            _dy[i] = gy;
            _magnitude[i] = std::sqrt(gx * gx + gy * gy);
        }
    }
    // Byte input gives derivatives of at most 4 x 255 = 1020 in size and a magnitude below 1443,
    // which fit a Short. Other input types get Float.
    _gradType = src.getDataType() == IDataType::UChar ? IDataType::Short : IDataType::Float;
    const std::size_t elem = dataTypeSize(_gradType);
    _gx.resize(n * elem);
    _gy.resize(n * elem);
    for (std::size_t i = 0; i < n; ++i) {
        pixops_detail::writeElement(_gradType, _gx.data() + i * elem, _dx[i]);
        pixops_detail::writeElement(_gradType, _gy.data() + i * elem, _dy[i]);
    }
    storeResult(ISize(w, h), _gradType, _magnitude.data());
}
