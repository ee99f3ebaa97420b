/*
 * Measures how well residual meshes fit observations, separately for index 0 (U) and 1 (V). A mesh
 * and observations are loaded first, in either order; checkReady enforces this for each query.
 * Errors are the absolute difference between an observed residual and the interpolated one.
 * computeAllResErrors gathers the maxima and counts per cell, which ensureComputed keeps between
 * queries, while logResError works each error out afresh.
 */
#include "correction/residual_mesh/WarpMeshAnalyser.h"

#include <boost/lexical_cast.hpp>

#include <cmath>
#include <fstream>

#include "bundle/adjuststore/Camera.h"
#include "bundle/adjuststore/Container.h"
#include "bundle/adjuststore/Observation.h"
#include "correction/residual_mesh/MeshInterpolator.h"
#include "correction/residual_mesh/RegularMesh.h"
#include "correction/residual_mesh/WarpMeshError.h"
#include "support/system/ICSVFile.h"

namespace rc {

namespace {

// Guards the two-element arrays, so it must come before any access by index.
void checkIndex(unsigned int index)
{
    if (index > 1) WARPMESH_THROW("idResidue is not good!");
}

Vector observation(double u, double v, double r)
{
    Vector obs(3, Vector::NO_INIT);
    obs[0] = u;
    obs[1] = v;
    obs[2] = r;
    return obs;
}

// The whole text has to be a number: an empty cell or "12px" gives false instead of an exception.
bool toDouble(const std::string& text, double& value)
{
    return boost::conversion::try_lexical_convert(text, value);
}

}  // namespace

WarpMeshAnalyser::WarpMeshAnalyser() : _nSetFlags{{0, 0, 0}, {0, 0, 0}}, _dMaxResError{0.0, 0.0}
{
}

WarpMeshAnalyser::WarpMeshAnalyser(const WarpMeshAnalyser& other) = default;

WarpMeshAnalyser& WarpMeshAnalyser::operator=(const WarpMeshAnalyser& other) = default;

WarpMeshAnalyser::~WarpMeshAnalyser() = default;

// A new mesh is made instead of loading into the current one, so copies of this analyser that
// share the old mesh are not affected. If the load throws, the analyser stays as it was.
void WarpMeshAnalyser::setRegularMesh(unsigned int index, const boost::filesystem::path& file)
{
    checkIndex(index);
    // Mesh, interpolator and flag change together, once the file is read.
    auto mesh = std::make_shared<RegularMesh>();
    mesh->load(file);
    auto interpolator = std::make_shared<BilinearMeshInterpolator>(*mesh);
    interpolator->setOffsetImageSize(10);
    _pMesh[index] = mesh;
    _pInterpolator[index] = interpolator;
    _nSetFlags[index].mesh = 1;
}

void WarpMeshAnalyser::loadFileBdl(const std::string& sensorName,
                                   const boost::filesystem::path& file)
{
    // Exact, case-sensitive comparison: any other extension, ".BDL" included, is read as CSV.
    // Observations are added to those already held, not put in their place.
    if (file.extension().string() == ".bdl") {
        bdl::Container container;
        container.restore(file.string());
        setObservations(sensorName, container);
    } else {
        sys::ICSVFile csv;
        csv.setFileName(file.string());
        csv.open(true);
        const unsigned int lines = csv.getNbLines();
        for (unsigned int line = 0; line < lines; ++line) {
            double u, v, resU, resV;
            // A line without a usable position or U residual is skipped. One lacking just RESV
            // still counts for U, so the two lists can differ in length.
            if (!toDouble(csv.getValue(line, "U"), u)) continue;
            if (!toDouble(csv.getValue(line, "V"), v)) continue;
            if (!toDouble(csv.getValue(line, "RESU"), resU)) continue;
            _vObservations[0].push_back(observation(u, v, resU));
            if (!toDouble(csv.getValue(line, "RESV"), resV)) continue;
            _vObservations[1].push_back(observation(u, v, resV));
        }
        csv.close();
    }
    // Marks both axes as having observations and discards their computed state, so the next query
    // takes the new observations into account.
    for (SetFlags& flags : _nSetFlags) {
        flags.observations = 1;
        flags.computed = 0;
    }
}

void WarpMeshAnalyser::setObservations(const std::string& sensorName,
                                       const bdl::Container& container)
{
    const bdl::Camera* camera = container.getCamera("0", sensorName);
    if (!camera) WARPMESH_THROW("No camera 0 of sensor " + sensorName + " in the bundle");
    bdl::ParamsColl list;
    container.getObservation(camera, list);
    for (const bdl::Parameter* parameter : list) {
        // The list holds general parameters; the cast gives null for those that are not
        // observations.
        const auto* obs = dynamic_cast<const bdl::Observation*>(parameter);
        if (!obs || obs->getClassName() != "ObsTarget") continue;
        if (!obs->getFlag(1) || obs->getBoolOutlier()) continue;
        const Vector& p = obs->getParams();
        const Vector& e = obs->getResiduals();
        // The same position goes into both lists, with the first residual component for U and the
        // second for V.
        _vObservations[0].push_back(observation(p[0], p[1], e[0]));
        _vObservations[1].push_back(observation(p[0], p[1], e[1]));
    }
}

// Queries call this first because the code after it dereferences the mesh and interpolator without
// a null test.
void WarpMeshAnalyser::checkReady(unsigned int index) const
{
    checkIndex(index);
    if (!_nSetFlags[index].mesh || !_nSetFlags[index].observations)
        WARPMESH_THROW("All set are not done!");
}

// The computed flag is cleared at the start and set at the end, so an exception in between leads
// to a fresh computation on the next query instead of partial results.
void WarpMeshAnalyser::computeAllResErrors(unsigned int index)
{
    checkReady(index);
    const RegularMesh& mesh = *_pMesh[index];
    const unsigned int nbCol = mesh.getNbCol();
    const unsigned int cells = nbCol * mesh.getNbRow();
    _nSetFlags[index].computed = 0;
    _dMaxResError[index] = 0.0;
    _vMaxResErrorBucket[index] = Vector(cells, Vector::ZERO);
    _vNbObsBucket[index] = Vector(cells, Vector::ZERO);
    Vector& maxError = _vMaxResErrorBucket[index];
    Vector& count = _vNbObsBucket[index];
    for (const Vector& obs : _vObservations[index]) {
        const double u = obs[0], v = obs[1];
        // Cells run row by row: with 12 columns, column 4 in row 2 is cell 4 + 2 * 12 = 28.
        const unsigned int cell = mesh.getMaxInfU(u) + mesh.getMaxInfV(v) * nbCol;
        // Counted before the validity test, so a cell can show observations and yet a maximum
        // error of 0 when no valid residuals surround them.
        count[cell] += 1.0;
        if (!mesh.areAllResidualsValid(u, v)) continue;
        double value = 0.0;
        _pInterpolator[index]->getResidualValue(u, v, value);
        const double error = std::fabs(obs[2] - value);
        if (error > _dMaxResError[index]) _dMaxResError[index] = error;
        if (error > maxError[cell]) maxError[cell] = error;
    }
    _nSetFlags[index].computed = 1;
}

// Call after checkReady, since the mesh is dereferenced at once.
void WarpMeshAnalyser::ensureComputed(unsigned int index)
{
    const RegularMesh& mesh = *_pMesh[index];
    // Results of a grid of another size do not describe the current mesh.
    const bool fits = _vMaxResErrorBucket[index].size() == mesh.getNbCol() * mesh.getNbRow();
    if (!_nSetFlags[index].computed || !fits) computeAllResErrors(index);
}

double WarpMeshAnalyser::getMaxResError(unsigned int index)
{
    checkReady(index);
    ensureComputed(index);
    return _dMaxResError[index];
}

// i is the row and j the column. Both are checked against the current mesh before anything is
// computed, so the index into the cell vector stays within its size.
double WarpMeshAnalyser::getMaxResErrorBucket(unsigned int index, unsigned int i, unsigned int j)
{
    checkReady(index);
    const RegularMesh& mesh = *_pMesh[index];
    if (i >= mesh.getNbRow()) WARPMESH_THROW("indexIBucket out of range!");
    if (j >= mesh.getNbCol()) WARPMESH_THROW("indexJBucket out of range!");
    ensureComputed(index);
    return _vMaxResErrorBucket[index][j + i * mesh.getNbCol()];
}

void WarpMeshAnalyser::logMaxResError(const std::string& fileName, unsigned int index)
{
    checkReady(index);
    // Comes before the file is opened, so an error in the computation does not empty an existing
    // log.
    ensureComputed(index);
    std::ofstream out(fileName, std::ios::out | std::ios::trunc);
    if (!out) WARPMESH_THROW("Cant open file for write : " + fileName);
    for (const char* field : {"i", "j", "Nb. Obs", "Error Max Bucket"}) out << field << ";";
    out << "\n";
    const unsigned int nbCol = _pMesh[index]->getNbCol();
    const Vector& maxError = _vMaxResErrorBucket[index];
    const Vector& count = _vNbObsBucket[index];
    // Turns the cell number back into row and column: with 12 columns, cell 28 is row 28 / 12 = 2
    // and column 28 % 12 = 4.
    for (unsigned int cell = 0; cell < maxError.size(); ++cell)
        out << cell / nbCol << ";" << cell % nbCol << ";" << count[cell] << ";" << maxError[cell]
            << ";\n";
}

// Uses neither the kept maxima nor the computed flag, which lets it be const.
void WarpMeshAnalyser::logResError(const std::string& fileName, unsigned int index) const
{
    checkReady(index);
    std::ofstream out(fileName, std::ios::out | std::ios::trunc);
    if (!out) WARPMESH_THROW("Cant open file for write : " + fileName);
    for (const char* field : {"u", "v", "i", "j", "Residue Error"}) out << field << ";";
    out << "\n";
    const RegularMesh& mesh = *_pMesh[index];
    for (const Vector& obs : _vObservations[index]) {
        const double u = obs[0], v = obs[1];
        // The row, found from v, is written before the column, found from u, to match the "i" and
        // "j" titles.
        out << u << ";" << v << ";" << mesh.getMaxInfV(v) << ";" << mesh.getMaxInfU(u) << ";";
        if (mesh.areAllResidualsValid(u, v)) {
            double value = 0.0;
            _pInterpolator[index]->getResidualValue(u, v, value);
            out << std::fabs(obs[2] - value);
        }
        // Written for invalid residuals too: the error field is then empty, but the line still has
        // its five columns.
        out << ";\n";
    }
}

// The name is relative to the working directory, and each call overwrites the previous log,
// whichever index it was for.
void logMaxResError(unsigned int index, WarpMeshAnalyser& analyser)
{
    analyser.logMaxResError("./logMaxResError.rmc", index);
}

void logResError(unsigned int index, const WarpMeshAnalyser& analyser)
{
    analyser.logResError("./logResError.rmc", index);
}

}  // namespace rc
