#pragma once

#include "library/processing/math/WeightedCostFun.h"

class IImage;
class IKernel;

namespace tgt {

// Least-squares matching of a pattern against a Float image. For the pattern
// element (u, v) (integer offsets from the pattern's centre) the image is
// sampled at x = p0 + p1 u + p2 v, y = p3 + p4 u + p5 v; the residual is
// p7 I(x, y) + p6 - K(u, v), v outer, u inner. The Jacobian has one column per
// estimated parameter; samples outside the image read as 0.
class CFAlsm : public WeightedCostFun {
public:
    // (pixels of a Float image, width, height, x, y, value outside) -> value
    using InterpolationFct = double (*)(const float*, int, int, double, double, double);

    CFAlsm();
    ~CFAlsm() override;

    void setInterpolationFct(InterpolationFct fct);
    // A Float, non-separable kernel of odd width and height (not owned);
    // initialises width * height residuals of 8 parameters.
    void setPattern(IKernel* pattern);
    // A Float image (not owned).
    virtual void setImage(IImage* image);

    void directTransformation(const Vector& p, double u, double v, double& x, double& y) const;
    void inverseTransformation(const Vector& p, double x, double y, double& u, double& v) const;

    // Bilinear interpolation; outside [0, W - 1] x [0, H - 1] the value outside.
    static double bilinear(const float* data, int width, int height, double x, double y,
                           double outside);

protected:
    void computeFunValue(const Vector& p) override;
    void computeAnaJacValue(const Vector& p) override;
    void initGeometricalJacobian();
    void geometricalJacobian(double u, double v);

private:
    void checkEvaluation(const Vector& p) const;

    IImage* _image = nullptr;
    IKernel* _pattern = nullptr;
    InterpolationFct _interpolation = &CFAlsm::bilinear;
    Matrix _geoJac;  // d(x, y) / d(a0, a1, a2, b0, b1, b2)
};

// The three checks of a pattern, raised from file: "Bad pointer", "Bad kernel
// data type", "Kernel must be non separable", "Kernel size must be odd".
void checkAlsmPattern(const IKernel* pattern, const char* file);

}  // namespace tgt
