/*
 * Multiplies two images in double precision and converts to the output type only when the result
 * is stored, so the products are not clamped midway.
 */
#include "platform/pixops/IMultiplyImg.h"

#include <stdexcept>

IMultiplyImg::IMultiplyImg() = default;

IMultiplyImg::~IMultiplyImg() = default;

void IMultiplyImg::update()
{
    const IImage& in0 = sourceImage();
    const auto* in1 = dynamic_cast<const IImage*>(getInput(1));
    if (in1 == nullptr) throw std::logic_error("Product without a second input image");
    const Region r = inputRegion(in0);
    const std::size_t n = static_cast<std::size_t>(r.width) * static_cast<std::size_t>(r.height);
    _a.resize(n);
    _b.resize(n);
    // Both reads use the region derived from input 0, which keeps the two buffers aligned element
    // by element even if the images differ in size.
    pixops_detail::readRegionZero(in0, r.x, r.y, r.width, r.height, _a.data());
    pixops_detail::readRegionZero(*in1, r.x, r.y, r.width, r.height, _b.data());
    for (std::size_t i = 0; i < n; ++i) _a[i] *= _b[i];
    storeResult(ISize(r.width, r.height), outputType(in0.getDataType()), _a.data());
}
