#pragma once

#include "platform/pixops/IImage.h"

// An image operator that is itself an image: its pixels are computed from its
// inputs and are valid after resetCheck.
class IOpImg : public IImage {
public:
    IOpImg();
    ~IOpImg() override;

protected:
    // Input 0 as an image; raises std::logic_error when it is missing or is
    // not an image.
    const IImage& sourceImage() const;
};
