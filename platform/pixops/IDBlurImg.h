#pragma once

#include <vector>

#include "platform/pixops/IOpImg.h"

// Recursive (Deriche) smoothing of its input region. Separable; along each
// axis the impulse response is k (alpha |n| + 1) exp(-alpha |n|) with k chosen
// for unit gain, so a larger alpha smooths less. The region's borders extend
// its edge pixels, which keeps a constant image constant. The output has the
// region's size, in the type given to setDataType, else Double for a Double
// input and Float otherwise.
class IDBlurImg : public IOpImg {
public:
    // source becomes input 0 (borrowed); null leaves the operator without an
    // input, which resetCheck then refuses.
    explicit IDBlurImg(IImage* source = nullptr);
    ~IDBlurImg() override;

    // Smoothing parameter, > 0 (std::invalid_argument otherwise).
    void setAlpha(float alpha);
    float getAlpha() const { return _alpha; }

protected:
    void update() override;

private:
    float _alpha = 1.0f;
    std::vector<double> _work;  // the region, then its smoothed values
    std::vector<double> _line;
};
