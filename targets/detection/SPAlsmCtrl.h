#pragma once

#include "targets/detection/SubPixelCtrl.h"

class IKernel;

namespace tgt {

class CFAlsm;

// Controller of least-squares matching (8 parameters, centre at 0 and 3; the
// parameters the cost function holds fixed are kept out of the solver).
class SPAlsmCtrl : public SubPixelCtrl {
public:
    SPAlsmCtrl();
    ~SPAlsmCtrl() override;

    // Checks the pattern (see CFAlsm::setPattern), hands it to the cost
    // function and the cost function to the solver; back to state 0.
    void setPattern(IKernel* pattern);
    IKernel* getPattern() const { return _pattern; }
    void initCtrl(IOpImg* blur) override;
    // All 8 parameters; fixed ones have zero rows and columns.
    Matrix getNormalizedCov() const override;
    double getNormalizedCov(unsigned int i, unsigned int j) const override;

protected:
    void translateParameters(Vector& params, double dx, double dy) override;
    bool preProcessing(const Vector& initial) override;
    bool postProcessing() override;

private:
    CFAlsm* _model;  // owned by the base
    IKernel* _pattern = nullptr;
};

}  // namespace tgt
