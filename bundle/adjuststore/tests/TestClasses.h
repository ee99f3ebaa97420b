/*
 * Defines small concrete classes for unknowns, models and 3D objects. A TestModel points to a set,
 * reads its values in getResiduals and reports the link through isLinkedTo, which lets tests drive
 * the Jacobian code without cameras or points.
 */
#pragma once

#include <string>
#include <vector>

#include "bundle/adjuststore/Constraint.h"
#include "bundle/adjuststore/Object3D.h"
#include "bundle/adjuststore/VariableSet.h"

namespace bdltest {

// Three unknowns, numeric blocks only.
class TestSet : public bdl::VariableSet {
public:
    TestSet() { setNbParams(3); }
    const std::string& getClassName() const override { return name(); }
    const std::string& getFullyQualifiedName() const override { return name(); }
    bool write(ost::Engine& e) const override { return VariableSet::write(e); }
    bool read(ost::Engine& e) override { return VariableSet::read(e); }
    bool getBoolAnaDer() const override { return anaDer; }
    void setBoolAnaDer(bool v) override { anaDer = v; }
    // On here but off in TestModel, so the pair uses numeric differences until a test switches the
    // model on.
    bool anaDer = true;

private:
    static const std::string& name()
    {
        static const std::string n = "TestSet";
        return n;
    }
};

// Residuals r_k = (x_k)^2 of a linked set; records the values it was
// evaluated at, so that tests see the steps of numeric differences.
class TestModel : public bdl::Constraint {
public:
    TestModel() { setNbParams(3); }
    const std::string& getClassName() const override { return name(); }
    const std::string& getFullyQualifiedName() const override { return name(); }
    const Vector& getResiduals() const override
    {
        const Vector& x = set->getParams();
        // A copy is kept, since the set's values change between evaluations. The result below is a
        // buffer that the next call overwrites, so a caller comparing two evaluations must copy
        // it.
        seen.push_back(Vector().initVector(x));
        for (int k = 0; k < 3; ++k) _residuals[k] = x[k] * x[k];
        return _residuals;
    }
    bool isLinkedTo(const bdl::Parameter* p) const override { return p == set; }
    bool getBoolAnaDer() const override { return anaDer; }
    void setBoolAnaDer(bool v) override { anaDer = v; }

    // Not owned, and must be set before getResiduals is called, which dereferences it.
    const bdl::VariableSet* set = nullptr;
    bool anaDer = false;
    mutable std::vector<Vector> seen;

private:
    static const std::string& name()
    {
        static const std::string n = "TestModel";
        return n;
    }
};

// A 3D object of another class than Point3D, registered as
// "bdl::TestObject" by the test that needs it.
class TestObject : public bdl::Object3D {
public:
    TestObject() { setNbParams(4); }
    const std::string& getClassName() const override { return name(); }
    const std::string& getFullyQualifiedName() const override { return fqn(); }
    bool getBoolAnaDer() const override { return false; }
    void setBoolAnaDer(bool) override {}

private:
    static const std::string& name()
    {
        static const std::string n = "TestObject";
        return n;
    }
    static const std::string& fqn()
    {
        // Same text as in the type registration, which includes the namespace, unlike the class
        // name.
        static const std::string n = "bdl::TestObject";
        return n;
    }
};

}  // namespace bdltest
