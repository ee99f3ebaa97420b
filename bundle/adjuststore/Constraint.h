#pragma once

#include "bundle/adjuststore/Model.h"

namespace bdl {

// Base of the equations that are not image observations.
class Constraint : public Model {
public:
    Constraint();
    ~Constraint() override;

    bool write(ost::Engine& engine) const override;
    bool read(ost::Engine& engine) override;
};

}  // namespace bdl
