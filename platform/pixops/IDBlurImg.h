#pragma once

#include "platform/pixops/IOpImg.h"

// Recursive (Deriche) smoothing of its input image. Separable; along each
// axis the impulse response is k (alpha |n| + 1) exp(-alpha |n|) with k chosen
// for unit gain, so a larger alpha smooths less. Borders extend the edge
// pixel, which keeps a constant image constant. The output has the input's
// size, in Double for a Double input and in Float otherwise.
class IDBlurImg : public IOpImg {
public:
    // source becomes input 0 (borrowed); null leaves the operator without an
    // input, which resetCheck then refuses.
    explicit IDBlurImg(IImage* source);
    ~IDBlurImg() override;

    // Smoothing parameter, > 0 (std::invalid_argument otherwise).
    void setAlpha(float alpha);
    float getAlpha() const { return _alpha; }

protected:
    void update() override;

private:
    float _alpha = 1.0f;
};
