#pragma once

#include <memory>

class CostFun;
class IImage;
class IOpImg;
class LMMinPack;
class LMSolver;
class Matrix;
class Vector;

namespace tgt {

// Controller of one sub-pixel estimation: the region of interest of the
// source image, the blur operator that makes the blurred copy of that region
// which the cost function reads, the Levenberg-Marquardt solver, and the
// translation of the parameters between image and region coordinates.
//
// State: 0 region set (setImage, setROI), 1 initialised (initCtrl), 2 an
// estimation has run (estim, on every path after its checks). Not copied.
class SubPixelCtrl {
public:
    SubPixelCtrl();
    SubPixelCtrl(const SubPixelCtrl&) = delete;
    SubPixelCtrl& operator=(const SubPixelCtrl&) = delete;
    virtual ~SubPixelCtrl();

    // Null: "Bad pointer"; otherwise the region becomes the whole image.
    void setImage(IImage* image);
    // x1, y1 exclusive; must be non-empty and inside the image ("Invalid ROI").
    void setROI(int x0, int y0, int x1, int y1);
    void getROI(int& x0, int& y0, int& x1, int& y1) const;
    // Makes blur a Float image of the region of the source image.
    virtual void initCtrl(IOpImg* blur);
    // Source-image coordinates.
    void setInitialParams(const Vector& params);
    virtual bool estim();
    // The estimated parameters (source-image coordinates) of a successful
    // estimation.
    const Vector& getParams() const;
    // Covariance of all parameters times the squared standard error of unit
    // weight, in the model's parameter order.
    virtual Matrix getNormalizedCov() const;
    // Element (i, j) of getNormalizedCov; without a copy of the matrix unless
    // a controller maps its parameters.
    virtual double getNormalizedCov(unsigned int i, unsigned int j) const;
    // The blur operator, as the image of the blurred region.
    IImage* getBlurringImg();
    CostFun* getCostFun();
    LMSolver* getSolver();
    // Accept the solver's warning end (iteration limit, tolerance too small)
    // as success.
    void enableWarnEnd(bool on) { _warnEnd = on; }

protected:
    // Subtracts dx, dy from the model's centre components.
    virtual void translateParameters(Vector& params, double dx, double dy) = 0;
    // Hands the initial vector (region coordinates) to the solver.
    virtual bool preProcessing(const Vector& initial);
    // Copies the solver's solution into the parameters; false when it holds a
    // value that is not finite or the fit's RMS is not.
    virtual bool postProcessing();
    void checkEstimated() const;
    // Refuses an empty analysis window ("Invalid windows") or one that leaves
    // the region ("windows out of bound"), raised from file.
    void checkAnalysisWindows(int x0, int y0, int x1, int y1, const char* file) const;

    IImage* _image = nullptr;
    std::unique_ptr<CostFun> _costFun;  // created by the model controller
    std::unique_ptr<LMMinPack> _solver;
    IOpImg* _blurImg = nullptr;
    int _x0 = -1, _y0 = -1, _x1 = -1, _y1 = -1;
    int _state = 0;
    bool _initSet = false;
    bool _success = false;
    bool _warnEnd = false;
    std::unique_ptr<Vector> _initParams;
    std::unique_ptr<Vector> _start;  // the initial vector in region coordinates
    std::unique_ptr<Vector> _params;
};

}  // namespace tgt
