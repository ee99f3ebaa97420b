#pragma once

#include <memory>
#include <vector>

#include "targets/detection/Target.h"

class Vector;

namespace tgt {

// Removes the targets that isValid rejects from a vector and remembers the
// indices they had, in decreasing order. Used by one thread at a time.
class TargetFilter {
public:
    TargetFilter();
    TargetFilter(const TargetFilter& other);
    TargetFilter& operator=(const TargetFilter& other);
    virtual ~TargetFilter();

    // The base accepts every target.
    virtual bool isValid(const Target& target);

    void filter(std::vector<Target>& targets);
    // The same on two parallel vectors, the test applied to the first; vectors
    // of different sizes raise Error "Targets & TargetsSP do not have same
    // size !" and change nothing.
    void filter(std::vector<Target>& targets, std::vector<Target>& targetsSP);
    // Replaces out by the indices removed by the last filter call.
    void getFilteredTgtIdxColl(std::vector<unsigned int>& out);

private:
    std::vector<unsigned int> _filtered;
};

// Keeps the targets whose main feature lies strictly inside an ellipse:
// x^2 + q1 x y + q0 y^2 + q2 x + q3 y + q4 < 0 in image pixels.
class EllipseTargetFilter : public TargetFilter {
public:
    // Centre (pixels), orientation (radians) of the larger of the semi-axes a
    // and b (pixels).
    EllipseTargetFilter(double x0, double y0, double angle, double a, double b);
    EllipseTargetFilter(const EllipseTargetFilter& other);
    EllipseTargetFilter& operator=(const EllipseTargetFilter& other);
    ~EllipseTargetFilter() override;

    bool isValid(const Target& target) override;

private:
    std::unique_ptr<Vector> _conic;  // q0 ... q4
};

}  // namespace tgt
