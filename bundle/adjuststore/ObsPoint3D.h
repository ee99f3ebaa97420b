#pragma once

#include <string>

#include "bundle/adjuststore/Observation.h"
#include "support/objstream/Persist.h"

namespace log4cplus {
class Logger;
}

namespace bdl {

class Container;

// Image position (u, v) in pixels of a 3D point. Method 0, the only one: the
// Euclidean perspective projection of the point minus the undistorted
// measurement.
class ObsPoint3D : public Observation {
public:
    ObsPoint3D();
    ~ObsPoint3D() override;

    const std::string& getClassName() const override { return className; }
    const std::string& getFullyQualifiedName() const override { return fullyQualifiedName; }
    bool write(ost::Engine& engine) const override;
    bool read(ost::Engine& engine) override;

    const Vector& getResiduals() const override;
    // Projected image position: 2 values, or 3 with a trailing 1.0.
    void computeEuclidianPerspProjModel(Vector& out) const;

    bool getBoolAnaDer() const override { return _bAnaDer; }
    void setBoolAnaDer(bool value) override { _bAnaDer = value; }

    static const std::string fullyQualifiedName;
    static const std::string className;
    static bool _bAnaDer;
    static const ost::TypeManager::Registration registrationForbdlObsPoint3D;

protected:
    void computeEuclidianPerspProjResiduals() const;
};

// Table of the container's image observations, one logger event per line.
void logObsData(const Container& container, log4cplus::Logger& logger, int level);

}  // namespace bdl
