#pragma once

// Small unknowns and equations of our own for the solver tests: a set of n
// values and a constraint r = x - target on one of them, whose residual turns
// non-finite (or throws) beyond a bound, to drive the solver into trouble on
// purpose.

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "bundle/adjuststore/Constraint.h"
#include "bundle/adjuststore/VariableSet.h"

namespace opttest {

class ValueSet : public bdl::VariableSet {
public:
    explicit ValueSet(unsigned int n = 1) { setNbParams(n); }
    const std::string& getClassName() const override { return name(); }
    const std::string& getFullyQualifiedName() const override { return name(); }
    bool write(ost::Engine& e) const override { return VariableSet::write(e); }
    bool read(ost::Engine& e) override { return VariableSet::read(e); }
    bool getBoolAnaDer() const override { return false; }
    void setBoolAnaDer(bool) override {}

private:
    static const std::string& name()
    {
        static const std::string n = "ValueSet";
        return n;
    }
};

// r = x[index] - target while x[index] < bound; beyond it NaN, or an error
// when throwBeyond is set.
class TargetModel : public bdl::Constraint {
public:
    TargetModel(const bdl::VariableSet* set, unsigned int index, double target)
        : set(set), index(index), target(target)
    {
        setNbParams(1);
    }
    const std::string& getClassName() const override { return name(); }
    const std::string& getFullyQualifiedName() const override { return name(); }
    const Vector& getResiduals() const override
    {
        const double x = set->getParams()[index];
        if (x >= bound) {
            if (throwBeyond) throw std::runtime_error("beyond the bound");
            _residuals[0] = std::numeric_limits<double>::quiet_NaN();
        } else {
            _residuals[0] = x - target;
        }
        return _residuals;
    }
    bool isLinkedTo(const bdl::Parameter* p) const override { return p == set; }
    bool getBoolAnaDer() const override { return false; }
    void setBoolAnaDer(bool) override {}

    const bdl::VariableSet* set;
    unsigned int index;
    double target;
    double bound = std::numeric_limits<double>::infinity();
    bool throwBeyond = false;

private:
    static const std::string& name()
    {
        static const std::string n = "TargetModel";
        return n;
    }
};

}  // namespace opttest
