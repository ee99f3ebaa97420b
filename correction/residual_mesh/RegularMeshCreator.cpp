/*
 * Collects (u, v, residual) observations and sorts them into one bucket per mesh cell for the
 * derived mesh creators. Buckets hold indices into the observation list, not copies, so an
 * observation added after createBucketsObs is in no bucket until that runs again.
 */
#include "correction/residual_mesh/RegularMeshCreator.h"

#include <fstream>

#include "correction/residual_mesh/RegularMesh.h"

namespace rc {

RegularMeshCreator::RegularMeshCreator() = default;

RegularMeshCreator::RegularMeshCreator(const RegularMeshCreator& other) = default;

RegularMeshCreator& RegularMeshCreator::operator=(const RegularMeshCreator& other) = default;

RegularMeshCreator::~RegularMeshCreator() = default;

void RegularMeshCreator::addObservation(double u, double v, double residual)
{
    // Created uninitialised, so all three values must be set before it is stored.
    Vector obs(3, Vector::NO_INIT);
    obs[0] = u;
    obs[1] = v;
    obs[2] = residual;
    _vObservations.push_back(obs);
}

void RegularMeshCreator::setNbObsThreshold(std::uint32_t threshold)
{
    _nNbObsThreshold = threshold;
}

// Built aside and swapped in, replacing earlier buckets entirely. With 5 columns, an observation
// in column 3, row 2 goes to bucket 3 + 2 * 5 = 13.
void RegularMeshCreator::createBucketsObs(const RegularMesh& mesh)
{
    const std::size_t nbCol = mesh.getNbCol();
    std::vector<std::vector<std::uint32_t>> buckets(nbCol * mesh.getNbRow());
    for (std::size_t k = 0; k < _vObservations.size(); ++k) {
        const Vector& obs = _vObservations[k];
        const std::size_t cell = mesh.getMaxInfU(obs[0]) + mesh.getMaxInfV(obs[1]) * nbCol;
        buckets[cell].push_back(static_cast<std::uint32_t>(k));
    }
    _vBucketsObs.swap(buckets);
}

// nbCol must be that of the bucketed mesh, as it turns bucket 13 back into row 13 / 5 = 2, column
// 13 % 5 = 3. Zero leaves just the title line.
void RegularMeshCreator::logRegularMeshCreator(const std::string& fileName,
                                               std::uint32_t nbCol) const
{
    std::ofstream out(fileName, std::ios::out | std::ios::trunc);
    if (!out) return;
    for (const char* field : {"i", "j", "Nb. obs", "u", "v", "Residue"}) out << field << ";";
    out << "\n";
    if (nbCol == 0) return;
    for (std::size_t b = 0; b < _vBucketsObs.size(); ++b) {
        const std::vector<std::uint32_t>& bucket = _vBucketsObs[b];
        out << b / nbCol << ";" << b % nbCol << ";" << bucket.size() << ";";
        for (std::uint32_t index : bucket) {
            const Vector& obs = _vObservations[index];
            out << obs[0] << ";" << obs[1] << ";" << obs[2] << ";";
        }
        out << "\n";
    }
}

}  // namespace rc
