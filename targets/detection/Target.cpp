/*
 * Implements the value types for detected targets and their text output. print starts at indent 0
 * and calls the virtual printSelf, which writes its lines and raises the shared indent, so a
 * derived class that calls its base first gets its own lines nested below.
 */
#include "targets/detection/Target.h"

#include <iomanip>
#include <ostream>
#include <stdexcept>

namespace tgt {

// A constant initialiser, so the value is in place before any global Target is constructed.
const double Target::nsize = -1.0;

Target::Target() : _mainFeature(nsize, nsize), width(nsize), height(nsize) {}

Target::Target(const Target& other) = default;

Target& Target::operator=(const Target& other) = default;

Target::~Target() = default;

const char* Target::getClassName() const
{
    return "Target";
}

void Target::print(std::ostream& os)
{
    int indent = 0;
    os << getClassName() << '\n';
    printSelf(os, indent);
    os << '\n';
}

void Target::printSelf(std::ostream& os, int& indent)
{
    // The clamp matters because a negative indent cast to size_t would ask for an enormous string.
    const std::string pad(static_cast<std::size_t>(indent > 0 ? indent : 0), ' ');
    os << pad << "Identity : " << _identity << '\n';
    os << pad << "Main Feature(x,y) : " << _mainFeature.x << ", " << _mainFeature.y << '\n';
    indent += 2;
}

FeaturesTarget::FeaturesTarget() = default;

FeaturesTarget::FeaturesTarget(unsigned int n)
{
    _features.reserve(n);
}

FeaturesTarget::FeaturesTarget(const FeaturesTarget& other) = default;

FeaturesTarget& FeaturesTarget::operator=(const FeaturesTarget& other) = default;

FeaturesTarget::~FeaturesTarget() = default;

const char* FeaturesTarget::getClassName() const
{
    return "FeaturesTarget";
}

void FeaturesTarget::addFeature(const Target& feature)
{
    // At capacity 0 doubling still gives 0 and reserve does nothing; push_back then allocates.
    if (_features.size() == _features.capacity()) _features.reserve(2 * _features.capacity());
    _features.push_back(feature);
}

Target FeaturesTarget::getFeature(unsigned int i) const
{
    return getFeatureRef(i);
}

Target& FeaturesTarget::getFeatureRef(unsigned int i)
{
    // The unsigned index makes a negative argument wrap to a large value, which this test also
    // refuses.
    if (i >= _features.size()) throw std::out_of_range("invalid vector<T> subscript");
    return _features[i];
}

const Target& FeaturesTarget::getFeatureRef(unsigned int i) const
{
    if (i >= _features.size()) throw std::out_of_range("invalid vector<T> subscript");
    return _features[i];
}

void FeaturesTarget::printSelf(std::ostream& os, int& indent)
{
    // Must come before pad is built: it raises indent from 0 to 2, which sets the feature lines
    // in.
    Target::printSelf(os, indent);
    const std::string pad(static_cast<std::size_t>(indent > 0 ? indent : 0), ' ');
    for (const Target& f : _features)
        os << pad << "Nugget(Id, x, y) :" << std::setw(15) << f.getIdentity() << std::setw(15)
           << f.getMainFeature().x << std::setw(15) << f.getMainFeature().y << '\n';
    indent += 2;
}

}  // namespace tgt
