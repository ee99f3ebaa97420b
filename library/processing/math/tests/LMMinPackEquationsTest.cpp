#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "library/processing/math/CostFun.h"
#include "library/processing/math/LMMinPack.h"
#include "library/processing/math/tests/CoreTestSupport.h"

using coretest::vec;

namespace {

// r_i = x - y_i for the counted points, 0 for the others: the counted set is
// chosen at each Jacobian by |x - y_i| <= gate (an outlier rule; with sticky,
// a point once left out stays out there), so the minimum of a set is the mean
// of its points. Records where the set changed.
class GatedMean : public CostFun {
public:
    GatedMean(std::vector<double> y, double gate)
        : _y(std::move(y)), _gate(gate), _counted(_y.size(), true)
    {
        initCostFun(static_cast<unsigned int>(_y.size()), 1u);
    }

    const Matrix& getJacValue(const Vector& x) override
    {
        bool changed = false;
        for (std::size_t i = 0; i < _y.size(); ++i) {
            const bool in = std::fabs(x[0] - _y[i]) <= _gate && (_counted[i] || !sticky);
            if (in != _counted[i]) changed = true;
            _counted[i] = in;
        }
        if (changed) changedAt.push_back(x[0]);
        _bChanged = _bChanged || changed;
        return CostFun::getJacValue(x);
    }
    bool equationsChanged() override
    {
        const bool c = _bChanged;
        _bChanged = false;
        return c;
    }
    // Once the solve has ended, points within reviseGate of the end point
    // count again.
    bool reviseEquations(Vector& x, bool resumable) override
    {
        revisions.push_back(resumable);
        if (!resumable) return false;
        bool changed = false;
        for (std::size_t i = 0; i < _y.size(); ++i)
            if (!_counted[i] && std::fabs(x[0] - _y[i]) <= reviseGate) changed = _counted[i] = true;
        return changed;
    }

    double meanOfCounted() const
    {
        double s = 0.0;
        int n = 0;
        for (std::size_t i = 0; i < _y.size(); ++i)
            if (_counted[i]) {
                s += _y[i];
                ++n;
            }
        return s / n;
    }

    std::vector<double> changedAt;
    std::vector<bool> revisions;
    double reviseGate = -1.0;
    bool sticky = false;

protected:
    void computeFunValue(const Vector& x) override
    {
        for (std::size_t i = 0; i < _y.size(); ++i)
            _vFunValue[static_cast<unsigned int>(i)] = _counted[i] ? x[0] - _y[i] : 0.0;
    }
    void computeAnaJacValue(const Vector&) override
    {
        for (std::size_t i = 0; i < _y.size(); ++i)
            _mJacValue.at(static_cast<int>(i), 0) = _counted[i] ? 1.0 : 0.0;
    }

private:
    std::vector<double> _y;
    double _gate;
    std::vector<bool> _counted;
    bool _bChanged = false;
};

double solveFrom(LMMinPack& lm, CostFun& f, double x0)
{
    lm.setCostFun(&f);
    lm.setInitVecSol(vec({x0}));
    lm.solve();
    return lm.getVecSol()[0];
}

}  // namespace

// From -5 the first Jacobian keeps the points 0 and 1 only; the next one, at
// their mean, takes every point back. Compared with the residuals of the small
// set, every step over the whole set looks like a loss: only fresh residuals
// after each change let the solve reach the mean of the final set. The
// statistics cover the whole run.
TEST(LMMinPackEquations, AChangedSetIsFollowedByFreshResidualsAndEndsAtItsMinimum)
{
    GatedMean f({0.0, 1.0, 2.0, 3.0, 4.0}, 6.0);
    LMMinPack lm;
    const double x = solveFrom(lm, f, -5.0);
    ASSERT_EQ(2u, f.changedAt.size());
    EXPECT_EQ(2.0, f.meanOfCounted());
    EXPECT_NEAR(2.0, x, 1e-10);
    EXPECT_NE(LMSolver::EndWarning, lm.getEndFlag()) << lm.getEndReason();
    EXPECT_NEAR(std::sqrt((25.0 + 36 + 49 + 64 + 81) / 5), lm.getRMSBefore(), 1e-12);
    EXPECT_NEAR(std::sqrt((4.0 + 1 + 0 + 1 + 4) / 5), lm.getRMSAfter(), 1e-9);
    EXPECT_GE(lm.getNbIter(), 3u);  // Jacobians of all runs
}

// A point left out for good at the first Jacobian (from 0, 4.5 is beyond the
// gate) is taken back by the revision at the end point 1.5, where it is
// within the gate: the solve goes on to the mean of all points and ends when
// a revision changes nothing.
TEST(LMMinPackEquations, RevisedEquationsAtTheEndResumeTheSolve)
{
    GatedMean f({0.0, 1.0, 2.0, 3.0, 4.5}, 3.0);
    f.sticky = true;
    f.reviseGate = 3.0;
    LMMinPack lm;
    const double x = solveFrom(lm, f, 0.0);
    EXPECT_EQ(2.1, f.meanOfCounted());
    EXPECT_NEAR(2.1, x, 1e-9);
    EXPECT_EQ((std::vector<bool>{true, true}), f.revisions);
    EXPECT_NE(LMSolver::EndWarning, lm.getEndFlag()) << lm.getEndReason();
}

// A set that changes at every Jacobian cannot hold the solve forever: the
// evaluation limit holds over all runs and the end is a warning, and the
// cost function is asked at the end without a chance to go on.
TEST(LMMinPackEquations, TheEvaluationLimitHoldsOverAllRuns)
{
    class Flipping : public GatedMean {
    public:
        Flipping() : GatedMean({0.0, 1.0}, 10.0) {}
        bool equationsChanged() override
        {
            GatedMean::equationsChanged();
            return true;
        }
    } f;
    LMMinPack lm;
    lm.setNbMaxIter(12);
    solveFrom(lm, f, 5.0);
    EXPECT_EQ(LMSolver::EndWarning, lm.getEndFlag());
    EXPECT_EQ("Number of calls to fcn has reached or exceeded max number of iterations",
              lm.getEndReason());
    ASSERT_EQ(1u, f.revisions.size());
    EXPECT_FALSE(f.revisions[0]);
    EXPECT_LE(lm.getNbIter(), 12u);
}
