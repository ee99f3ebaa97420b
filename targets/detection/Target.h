#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "platform/pixops/Point.h"

namespace tgt {

// A detected target: its main feature point (pixels of the whole image), the
// width and height (pixels) of the blob bounding box it came from (-1 when
// the detector knows no extent) and its identity text.
class Target {
public:
    // Value of every coordinate and size of a default target.
    static const double nsize;

    Target();
    Target(const Target& other);
    Target& operator=(const Target& other);
    virtual ~Target();

    virtual const char* getClassName() const;

    const Ipp::Point<double>& getMainFeature() const { return _mainFeature; }
    void setMainFeature(const Ipp::Point<double>& point) { _mainFeature = point; }
    const std::string& getIdentity() const { return _identity; }
    void setIdentity(const std::string& identity) { _identity = identity; }

    // The class name, the target's lines and an empty line.
    void print(std::ostream& os);

private:
    Ipp::Point<double> _mainFeature;

public:
    double width;   // pixels
    double height;  // pixels

private:
    std::string _identity;

protected:
    // The target's lines at indent spaces; indent grows by 2.
    virtual void printSelf(std::ostream& os, int& indent);
};

// A composite (coded) target: its own main feature is the reference point,
// the features are its other points in the order they were added.
class FeaturesTarget : public Target {
public:
    FeaturesTarget();
    // No features, room for n.
    explicit FeaturesTarget(unsigned int n);
    FeaturesTarget(const FeaturesTarget& other);
    FeaturesTarget& operator=(const FeaturesTarget& other);
    ~FeaturesTarget() override;

    const char* getClassName() const override;

    std::vector<Target>* getFeatures() { return &_features; }
    void setFeatures(const std::vector<Target>& features) { _features = features; }
    // Doubles the capacity first when the vector is full.
    void addFeature(const Target& feature);
    // Feature i; std::out_of_range "invalid vector<T> subscript" past the end.
    Target getFeature(unsigned int i) const;
    Target& getFeatureRef(unsigned int i);
    const Target& getFeatureRef(unsigned int i) const;

protected:
    void printSelf(std::ostream& os, int& indent) override;

private:
    std::vector<Target> _features;
};

// A rectangle of a camera image, pixels: x in [left, right), y in [top, bottom).
struct ROI {
    int left;
    int top;
    int right;
    int bottom;
};

}  // namespace tgt
