#pragma once

#include <vector>

#include "platform/pixops/IOpImg.h"

// 3 x 3 Sobel gradients of its input region:
//   gx = (p(x+1, y-1) + 2 p(x+1, y) + p(x+1, y+1)) - (the same at x - 1),
//   gy likewise along y;
// the input's own border pixels extend. The operator's image is the gradient
// magnitude sqrt(gx^2 + gy^2); gx and gy are kept in two buffers of the same
// size and type: Short for a UChar input, Float otherwise.
class ISobelXYImg : public IOpImg {
public:
    explicit ISobelXYImg(IImage* source = nullptr);
    ~ISobelXYImg() override;

    // Brings the gradients up to date and returns the buffer of gx (gy); type
    // receives its data type. Valid until the next run with another size.
    void* getSobelXBuffer(IDataType& type);
    void* getSobelYBuffer(IDataType& type);

protected:
    void update() override;

private:
    IDataType _gradType = IDataType::Short;
    std::vector<unsigned char> _gx;
    std::vector<unsigned char> _gy;
    std::vector<double> _in;
    std::vector<double> _dx;
    std::vector<double> _dy;
    std::vector<double> _magnitude;
};
