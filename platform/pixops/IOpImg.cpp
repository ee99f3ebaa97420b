#include "platform/pixops/IOpImg.h"

#include <stdexcept>

IOpImg::IOpImg() = default;

IOpImg::~IOpImg() = default;

const IImage& IOpImg::sourceImage() const
{
    const auto* image = dynamic_cast<const IImage*>(getInput(0));
    if (image == nullptr) throw std::logic_error("Operator without an input image");
    return *image;
}
