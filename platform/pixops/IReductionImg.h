#pragma once

#include <vector>

#include "platform/pixops/IOpImg.h"

// Reduction of its input by an integer factor f: output pixel (i, j) stands
// for the f x f block of input pixels at (x + i f, y + j f), (x, y) being the
// offset (input pixels). The size given to setSize counts output pixels; until
// it is set the output covers the whole input from the offset on
// ((input size - offset) / f). Blocks reaching past the input extend its edge
// pixels. Output type: the one given to setDataType, else Short (code 16),
// values rounded and saturated.
class IReductionImg : public IOpImg {
public:
    explicit IReductionImg(IImage* source = nullptr);
    ~IReductionImg() override;

    // Public parameters; call setAltered(1) after writing them.
    int factor = 2;  // f >= 1 (resetCheck raises std::logic_error otherwise)
    int method = 1;  // 1: mean of the block; 0: its top-left pixel

    // When on, the output covers the whole input whatever the offset and the
    // size say (the multi-resolution correlation without a region).
    void coverWholeInput(bool on);

protected:
    void update() override;

private:
    bool _whole = false;
    std::vector<double> _block;
    std::vector<double> _out;
};
