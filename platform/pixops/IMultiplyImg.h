#pragma once

#include <vector>

#include "platform/pixops/IOpImg.h"

// Pixel-wise product of input 0 and input 1 over the region of input 0:
// output (x, y) = in0(ox + x, oy + y) * in1(ox + x, oy + y); pixels outside an
// input read as 0. Output type: the one given to setDataType, else input 0's.
class IMultiplyImg : public IOpImg {
public:
    IMultiplyImg();
    ~IMultiplyImg() override;

protected:
    void update() override;

private:
    std::vector<double> _a;
    std::vector<double> _b;
};
