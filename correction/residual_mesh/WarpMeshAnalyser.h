#pragma once

#include <boost/filesystem/path.hpp>
#include <memory>
#include <string>
#include <vector>

#include "library/processing/math/Vector.h"

namespace bdl {
class Container;
}

namespace rc {

class BilinearMeshInterpolator;
class RegularMesh;

// How well a camera's U and V meshes reproduce measured residuals. Set 0 is
// the U axis, set 1 the V axis; each has a mesh and observations (u, v,
// residual of that axis; pixels). The residual error of an observation is
// |observed residual - residual interpolated from the mesh|. Results are
// computed on the first query that needs them. A copy shares the meshes.
class WarpMeshAnalyser {
public:
    WarpMeshAnalyser();
    WarpMeshAnalyser(const WarpMeshAnalyser& other);
    WarpMeshAnalyser& operator=(const WarpMeshAnalyser& other);
    ~WarpMeshAnalyser();

    // The set's mesh from a mesh file (margin 10); on failure the set is as
    // it was.
    void setRegularMesh(unsigned int index, const boost::filesystem::path& file);
    // Appends to both sets: from a bundle archive (extension ".bdl"; image
    // observations of camera "0" of the sensor) or from a CSV file with the
    // columns "U", "V", "RESU" and "RESV".
    void loadFileBdl(const std::string& sensorName, const boost::filesystem::path& file);

    double getMaxResError(unsigned int index);
    // Largest error of cell (row i, column j).
    double getMaxResErrorBucket(unsigned int index, unsigned int i, unsigned int j);
    // "i;j;Nb. Obs;Error Max Bucket;" and one line per cell.
    void logMaxResError(const std::string& fileName, unsigned int index);
    // "u;v;i;j;Residue Error;" and one line per observation.
    void logResError(const std::string& fileName, unsigned int index) const;

protected:
    void setObservations(const std::string& sensorName, const bdl::Container& container);
    void computeAllResErrors(unsigned int index);

private:
    struct SetFlags {
        unsigned int mesh : 1;
        unsigned int observations : 1;
        unsigned int computed : 1;
    };

    void checkReady(unsigned int index) const;
    // Computes unless results for the current grid are at hand.
    void ensureComputed(unsigned int index);

    SetFlags _nSetFlags[2];
    std::vector<Vector> _vObservations[2];
    Vector _vMaxResErrorBucket[2];
    Vector _vNbObsBucket[2];
    double _dMaxResError[2];
    std::shared_ptr<BilinearMeshInterpolator> _pInterpolator[2];
    std::shared_ptr<RegularMesh> _pMesh[2];
};

// The cell table of a set into "./logMaxResError.rmc".
void logMaxResError(unsigned int index, WarpMeshAnalyser& analyser);
// The observation table of a set into "./logResError.rmc".
void logResError(unsigned int index, const WarpMeshAnalyser& analyser);

}  // namespace rc
