#pragma once

#include <memory>

class IImage;
class IOpImg;
class Matrix;
class Vector;

namespace tgt {

class SubPixelCtrl;

// Refines a target's centre by fitting a grey-level model to a window of a
// blurred copy of the image. Callers set the image, the initial centre
// (pixels) and the initial size (full extent in pixels), call detect, and on
// success read getSubPixelPos, getGreyLevelRMS and getCenterCov.
//
// A detector owns its controller, blur operator, solver and cost function and
// is used by one thread at a time; it is not copied.
class SubPixelDetector {
public:
    // WHITE: a bright target on a darker background; BLACK: the reverse.
    enum TargetColor { WHITE = 0, BLACK = 1 };

    SubPixelDetector();
    SubPixelDetector(const SubPixelDetector&) = delete;
    SubPixelDetector& operator=(const SubPixelDetector&) = delete;
    virtual ~SubPixelDetector();

    // Passes the image to the controller (null: "Bad pointer").
    void setImage(IImage* image);
    // A factor that is not finite or not above 0 is refused ("blurringFactor
    // must be positive and finite") and changes nothing.
    virtual void setBlurringFactor(double factor);
    double getBlurringFactor() const { return _blurringFactor; }
    void setTargetColor(TargetColor color);
    TargetColor getTargetColor() const { return _color; }
    void initCenter(double x, double y);
    void initSize(double sx, double sy);
    // Centre (0, 0), size (4, 4).
    void resetParams();

    // True when a refined centre was accepted.
    virtual bool detect() = 0;
    // The refined centre, source-image pixels.
    virtual void getSubPixelPos(double& x, double& y) = 0;
    // RMS of the grey-level residuals of the accepted fit.
    virtual double getGreyLevelRMS() = 0;
    // 2 x 2 covariance of the refined centre (pixels^2), overwritten by the
    // next call.
    virtual const Matrix& getCenterCov() = 0;
    // Grey level of the source image at the pixel of the refined centre.
    double getCentralIntensity();
    SubPixelCtrl* getSubPixelCtrl() { return _ctrl.get(); }

protected:
    virtual void computeBlurMargin() = 0;
    virtual void computeInitialParams() = 0;

    // The constants of a model detector's detection sequence.
    struct Sequence {
        int farCorner;     // added to the window's far corner
        int extraBorder;   // grows the window on every side
        unsigned int centreX, centreY;  // centre components of the parameters
        const char* file;  // source unit for the errors
    };
    // The detection sequence of the Gauss, Gauss-Canny, tanh and tanh-distance
    // detectors, for the model controller Ctrl (see DetectionSequence.h).
    template <class Ctrl>
    bool runDetection(Ctrl& ctrl, IOpImg& blur, IImage*& blurred, const Sequence& sequence);
    // Runs between the first window and its enlargement; false ends detect.
    virtual bool adaptToWindow() { return true; }
    // Grows the window on every side; runs after adaptToWindow, with a
    // finite initial centre and size.
    virtual int windowBorder(int extraBorder) const { return extraBorder; }
    // Refuses a bad factor (see setBlurringFactor).
    static void checkBlurringFactor(double factor, const char* file);

    // Shared accessors of the model detectors.
    void checkEstimated(const char* file) const;
    void estimatedCentre(const Sequence& sequence, double& x, double& y) const;
    double estimatedRMS(const Sequence& sequence);
    const Matrix& estimatedCentreCov(const Sequence& sequence);

    // Scans the blurred region less the margin for its extreme grey levels
    // (maximum from 0, minimum from 255, strict comparisons).
    void blurredRange(const IImage& blurred, double& minimum, double& maximum) const;

    std::unique_ptr<SubPixelCtrl> _ctrl;
    IImage* _image = nullptr;
    double _blurringFactor = 2.0;
    std::unique_ptr<Matrix> _centerCov;
    std::unique_ptr<Vector> _initParams;
    std::unique_ptr<Vector> _estimParams;
    int _x0 = -1, _y0 = -1, _x1 = -1, _y1 = -1;  // window of the last detect
    bool _estimated = false;
    int _blurMargin = 2;
    TargetColor _color = WHITE;
    double _cx = 0.0, _cy = 0.0;  // initial centre
    double _sx = 4.0, _sy = 4.0;  // initial size
};

}  // namespace tgt
