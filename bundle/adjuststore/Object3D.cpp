/*
 * Adds no stored data of its own; writing and reading pass straight to VariableSet.
 */
#include "bundle/adjuststore/Object3D.h"

namespace bdl {

Object3D::Object3D() = default;

Object3D::~Object3D() = default;

bool Object3D::write(ost::Engine& engine) const
{
    return VariableSet::write(engine);
}

bool Object3D::read(ost::Engine& engine)
{
    return VariableSet::read(engine);
}

}  // namespace bdl
