/*
 * Removes rejected targets in place and records the positions they had before the call. Both
 * filter overloads ask the virtual isValid about each target, so a derived class changes the test
 * without touching the removal. The ellipse filter converts its geometry to conic coefficients
 * once, at construction, and then evaluates one polynomial per target.
 */
#include "targets/detection/TargetFilter.h"

#include "library/processing/math/Conic.h"
#include "library/processing/math/Vector.h"
#include "targets/detection/SpotKitError.h"

namespace tgt {

TargetFilter::TargetFilter() = default;
TargetFilter::TargetFilter(const TargetFilter& other) = default;
TargetFilter& TargetFilter::operator=(const TargetFilter& other) = default;
TargetFilter::~TargetFilter() = default;

bool TargetFilter::isValid(const Target& /*target*/)
{
    return true;
}

void TargetFilter::filter(std::vector<Target>& targets)
{
    std::vector<unsigned int>().swap(_filtered);
    // Going from the back, an erase moves only targets already tested, so i is still the original
    // index. Rejecting 1 and 3 out of five records {3, 1}.
    for (std::size_t i = targets.size(); i-- > 0;) {
        if (isValid(targets[i])) continue;
        targets.erase(targets.begin() + static_cast<std::ptrdiff_t>(i));
        _filtered.push_back(static_cast<unsigned int>(i));
    }
}

void TargetFilter::filter(std::vector<Target>& targets, std::vector<Target>& targetsSP)
{
    // Checked before _filtered is emptied, so a refused call also keeps the previous record.
    if (targets.size() != targetsSP.size())
        SPOTKIT_THROW_BASE("Targets & TargetsSP do not have same size !");
    std::vector<unsigned int>().swap(_filtered);
    for (std::size_t i = targets.size(); i-- > 0;) {
        if (isValid(targets[i])) continue;
        targets.erase(targets.begin() + static_cast<std::ptrdiff_t>(i));
        targetsSP.erase(targetsSP.begin() + static_cast<std::ptrdiff_t>(i));
        _filtered.push_back(static_cast<unsigned int>(i));
    }
}

void TargetFilter::getFilteredTgtIdxColl(std::vector<unsigned int>& out)
{
    out = _filtered;
}

EllipseTargetFilter::EllipseTargetFilter(double x0, double y0, double angle, double a, double b)
    : _conic(std::make_unique<Vector>(5))
{
    Vector cart(5);
    cart[0] = x0;
    cart[1] = y0;
    cart[2] = angle;
    cart[3] = a;
    cart[4] = b;
    ellipticCartToQuadParams(cart, *_conic);
}

// Each filter owns its own coefficients. Every constructor allocates them, so _conic can be
// dereferenced without a null test.
EllipseTargetFilter::EllipseTargetFilter(const EllipseTargetFilter& other)
    : TargetFilter(other), _conic(std::make_unique<Vector>(*other._conic))
{
}

EllipseTargetFilter& EllipseTargetFilter::operator=(const EllipseTargetFilter& other)
{
    if (this != &other) {
        TargetFilter::operator=(other);
        *_conic = *other._conic;
    }
    return *this;
}

EllipseTargetFilter::~EllipseTargetFilter() = default;

bool EllipseTargetFilter::isValid(const Target& target)
{
    const Vector& q = *_conic;
    const double x = target.getMainFeature().x, y = target.getMainFeature().y;
    const double v = (q[0] * y + q[1] * x + q[3]) * y + (x + q[2]) * x + q[4];
    // The x^2 coefficient is fixed at 1, which makes the inside negative. For the circle x^2 + y^2
    // - 4, the point (1, 1) gives -2 and stays, (2, 0) gives 0 and goes. A NaN coordinate is
    // rejected too.
    return v < 0.0;
}

}  // namespace tgt
