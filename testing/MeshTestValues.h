#pragma once

// Residual meshes made from closed-form fields, for tests of code that
// corrects image positions with meshes.

#include <boost/shared_ptr.hpp>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "correction/residual_mesh/RegularMesh.h"

namespace testsupport {

using Field = std::function<double(double u, double v)>;

// A mesh over a w x h image with nbCol x nbRow nodes: every node Significant
// with residual field(u, v) at its grid position, and, when inverse is given,
// every inverse residual Significant with inverse(u, v).
inline std::shared_ptr<rc::RegularMesh> fieldMesh(std::uint32_t w, std::uint32_t h,
                                                  std::uint32_t nbCol, std::uint32_t nbRow,
                                                  const Field& field, const Field& inverse = {},
                                                  rc::MeshDirection direction =
                                                      rc::UnsetMeshDirection,
                                                  std::uint32_t camLow = 0,
                                                  std::uint32_t camHigh = 0)
{
    auto mesh = std::make_shared<rc::RegularMesh>();
    mesh->initializeRegularMesh(h, w, nbCol, nbRow);
    const double stepU = mesh->getStepU(), stepV = mesh->getStepV();
    for (std::uint32_t i = 0; i < nbRow; ++i)
        for (std::uint32_t j = 0; j < nbCol; ++j) {
            const double u = stepU * j, v = stepV * i;
            mesh->setNodeResidual(i, j, static_cast<float>(field(u, v)), rc::Significant, {},
                                  false);
            if (inverse)
                mesh->setNodeResidual(i, j, static_cast<float>(inverse(u, v)), rc::Significant,
                                      {}, true);
        }
    rc::HeaderSerializerMesh header;
    header._meshDirection = direction;
    header._nCamLowGUID = camLow;
    header._nCamHighGUID = camHigh;
    mesh->setHeaderSerializer(header);
    return mesh;
}

// The same mesh behind a boost pointer, which keeps the std one alive.
inline boost::shared_ptr<rc::RegularMesh> boostMesh(const std::shared_ptr<rc::RegularMesh>& m)
{
    return boost::shared_ptr<rc::RegularMesh>(m.get(), [m](rc::RegularMesh*) {});
}

}  // namespace testsupport
