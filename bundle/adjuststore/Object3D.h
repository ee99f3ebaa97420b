#pragma once

#include "bundle/adjuststore/VariableSet.h"

namespace bdl {

// Abstract measured object that observations point at.
class Object3D : public VariableSet {
public:
    Object3D();
    ~Object3D() override;

    bool write(ost::Engine& engine) const override;
    bool read(ost::Engine& engine) override;
};

}  // namespace bdl
