#pragma once

#include <vector>

#include "platform/pixops/IOpImg.h"

// Gaussian smoothing of its input region: separable convolution with the
// sampled Gaussian of standard deviation sigma (pixels), truncated at
// ceil(3 sigma) pixels (at least 1) and normalised to unit gain. The region's
// borders extend its edge pixels. The output has the region's size, in the
// type given to setDataType, else Double for a Double input and Float
// otherwise.
class ICBlurImg : public IOpImg {
public:
    explicit ICBlurImg(IImage* source = nullptr);
    ~ICBlurImg() override;

    // Standard deviation in pixels, > 0 and finite (std::invalid_argument
    // otherwise).
    void setSigma(double sigma);
    double getSigma() const { return _sigma; }
    // For a caller that reads only the output farther than pixels from the
    // region's edges: those values are made as ever, the others are not
    // made and hold 0. 0 (the default): the whole output;
    // std::invalid_argument when negative.
    void setUnreadBorder(int pixels);
    int getUnreadBorder() const { return _border; }

protected:
    void update() override;

private:
    double _sigma = 1.0;
    int _border = 0;
    std::vector<double> _weights;  // 2 R + 1 taps of _weightsSigma
    double _weightsSigma = 0.0;    // 0: none made yet
    std::vector<double> _work;
    std::vector<double> _line;
};
