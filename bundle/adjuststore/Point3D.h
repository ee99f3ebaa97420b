#pragma once

#include <string>

#include "bundle/adjuststore/Object3D.h"
#include "support/objstream/Persist.h"

namespace log4cplus {
class Logger;
}

namespace bdl {

class Container;
class ObsPoint3D;

// 3D point in homogeneous coordinates (X, Y, Z, W); X, Y, Z estimated, W = 1.
class Point3D : public Object3D {
public:
    Point3D();
    ~Point3D() override;

    const std::string& getClassName() const override { return className; }
    const std::string& getFullyQualifiedName() const override { return fullyQualifiedName; }
    bool write(ost::Engine& engine) const override;
    bool read(ost::Engine& engine) override;

    bool getBoolAnaDer() const override { return s_bAnaDer; }
    void setBoolAnaDer(bool value) override { s_bAnaDer = value; }

    static const std::string fullyQualifiedName;
    static const std::string className;
    static bool s_bAnaDer;
    static const ost::TypeManager::Registration registrationForbdlPoint3D;

protected:
    bool checkEstimFlags(const Model* model) const override;
    bool computeAnaJacBloc(const Model* model, Matrix& jac) const override;
    // d(residual) / d(X, Y, Z) of an image observation, estimated columns only.
    void euclidianPerspProjJac(const ObsPoint3D* obs, Matrix& jac) const;
};

// Table of the container's 3D points, one logger event per line.
void logPoint3DData(const Container& container, log4cplus::Logger& logger, int level);

}  // namespace bdl
