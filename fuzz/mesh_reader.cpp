// Residual mesh files under arbitrary bytes. Every failure must be an
// exception that leaves the mesh it was loaded into as it was; a file that
// loads must give a mesh whose queries and interpolation answer or raise the
// library's error.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "correction/residual_mesh/MeshInterpolator.h"
#include "correction/residual_mesh/RegularMesh.h"
#include "correction/residual_mesh/WarpMeshError.h"
#include "fuzz/FuzzInputFile.h"
#include "fuzz/FuzzLogging.h"

namespace {

void check(bool condition)
{
    if (!condition) __builtin_trap();
}

const std::string& inputPath()
{
    static const fuzzfile::InputFile file("mesh_reader_fuzz");
    return file.path();
}

// A mesh with values of its own, to see that a failed load keeps them.
void fillTarget(rc::RegularMesh& mesh)
{
    mesh.initializeRegularMesh(100, 200, 4, 3);
    mesh.setNodeResidual(1, 2, 0.5f, rc::Significant, {3}, false);
}

bool isTarget(const rc::RegularMesh& mesh)
{
    rc::RegularMesh expected;
    fillTarget(expected);
    std::vector<rc::Node> nodes;
    mesh.getNodeList(nodes);
    return mesh == expected && mesh.isRegularMeshInitialized() && nodes[6]._vIndexObs.size() == 1;
}

void examine(const rc::RegularMesh& mesh)
{
    if (!mesh.isRegularMeshInitialized()) return;
    std::vector<rc::Node> nodes;
    mesh.getNodeList(nodes);
    check(nodes.size() == static_cast<std::size_t>(mesh.getNbCol()) * mesh.getNbRow());
    const rc::BilinearMeshInterpolator interpolator(mesh);
    const double w = mesh.getWImage(), h = mesh.getHImage();
    const double probes[][2] = {{0, 0}, {w * 0.37, h * 0.61}, {w - 0.5, h - 0.5}, {-3, h * 0.5}};
    for (const auto& p : probes) {
        check(mesh.getMaxInfU(p[0]) < mesh.getNbCol());
        check(mesh.getMaxInfV(p[1]) < mesh.getNbRow());
        double value = 0.0;
        try {
            interpolator.getResidualValue(p[0], p[1], value);
            interpolator.getInvResidualValue(p[0], p[1], value);
        } catch (const WarpMeshError&) {
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = fuzzlog::discardLogging();
    (void)quiet;
    {
        std::ofstream out(inputPath(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    rc::RegularMesh mesh;
    fillTarget(mesh);
    try {
        mesh.load(inputPath());
    } catch (const std::exception&) {
        check(isTarget(mesh));
        return 0;
    }
    examine(mesh);
    return 0;
}
