/*
 * Inverse-distance weighting shared by the mesh code, and the inversion of a mesh. The weight of
 * an observation is computeInvDist; the node functions divide it by the sum over the list.
 */
#include "correction/residual_mesh/Utils.h"

#include <cmath>

#include "correction/residual_mesh/IDWMeshCreator.h"
#include "correction/residual_mesh/RegularMesh.h"
#include "correction/residual_mesh/WarpMeshError.h"

namespace rc {

namespace {

// Keeps 1 / 0 out of the weights. At power 2 a coincident observation weighs 1e18 and dominates;
// at power 0.001 it weighs only about 1.02.
constexpr double kSmallestDistance = 1e-9;  // pixels

void checkObservations(const std::vector<Vector>& obs)
{
    for (const Vector& o : obs)
        if (o.size() != 3) WARPMESH_THROW("Size obs must be 3!");
}

double invDistSum(double u, double v, const std::vector<Vector>& obs, double power)
{
    double sum = 0.0;
    for (const Vector& o : obs) sum += computeInvDist(u, v, o[0], o[1], power);
    return sum;
}

}  // namespace

void inverseMesh(RegularMesh& mesh)
{
    if (!mesh.isRegularMeshInitialized() || !mesh.areObservationsInRegularMesh())
        WARPMESH_THROW("Initialisation Mesh not done and Initialisation observations not done");
    // The creator gets its own list of the observations before it writes to the mesh.
    IDWMeshCreator creator;
    for (const Vector& obs : mesh.getAllObservations())
        creator.addObservation(obs[0], obs[1], obs[2]);
    // Must precede the fill, as the creator otherwise starts with a threshold of 10.
    creator.setNbObsThreshold(0);
    creator.fillInverseMesh(mesh);
}

double computeInvDist(double uA, double vA, double uB, double vB, double power)
{
    double d = std::sqrt((uA - uB) * (uA - uB) + (vA - vB) * (vA - vB));
    if (d == 0.0) d = kSmallestDistance;
    return 1.0 / std::pow(d, power);
}

double computeWeightNode(double u, double v, unsigned int index, const std::vector<Vector>& obs,
                         double power)
{
    checkObservations(obs);
    if (index >= obs.size()) WARPMESH_THROW(" Index is not corrrect!");
    return computeInvDist(u, v, obs[index][0], obs[index][1], power) /
           invDistSum(u, v, obs, power);
}

// Residuals 3 and 6 at distances 1 and 2 with power 1 give (3 + 0.5 * 6) / 1.5 = 4. An empty list
// gives 0.
double computeIDWNode(double u, double v, const std::vector<Vector>& obs, double power)
{
    checkObservations(obs);
    // The weight sum is the same for every observation: computed once.
    const double sum = invDistSum(u, v, obs, power);
    double value = 0.0;
    for (const Vector& o : obs) value += computeInvDist(u, v, o[0], o[1], power) / sum * o[2];
    return value;
}

}  // namespace rc
