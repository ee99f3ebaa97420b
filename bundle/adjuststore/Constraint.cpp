/*
 * Streams a constraint as exactly its Model record, with no fields before or after it.
 */
#include "bundle/adjuststore/Constraint.h"

namespace bdl {

Constraint::Constraint() = default;

Constraint::~Constraint() = default;

bool Constraint::write(ost::Engine& engine) const
{
    return Model::write(engine);
}

bool Constraint::read(ost::Engine& engine)
{
    return Model::read(engine);
}

}  // namespace bdl
