// Packed residual meshes of one camera under arbitrary bytes: unpacking
// either raises or gives two meshes whose queries answer or raise the mesh
// library's error.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "correction/residual_mesh/RegularMesh.h"
#include "correction/residual_mesh/WarpMeshError.h"
#include "fuzz/FuzzLogging.h"
#include "sensor/RawDataEncoding.h"

namespace {

void check(bool condition)
{
    if (!condition) __builtin_trap();
}

void examine(const rc::RegularMesh& mesh)
{
    if (!mesh.isRegularMeshInitialized()) return;
    std::vector<rc::Node> nodes;
    mesh.getNodeList(nodes);
    // The cast comes first so that the product is formed in size_t: 65536 columns by 65536 rows
    // would wrap to 0 in 32 bits.
    check(nodes.size() == static_cast<std::size_t>(mesh.getNbCol()) * mesh.getNbRow());
    // Residuals are asked for only at significant nodes, row index first, and the value is
    // discarded because the call itself is under test.
    for (unsigned i = 0; i < mesh.getNbRow(); ++i)
        for (unsigned j = 0; j < mesh.getNbCol(); ++j)
            if (mesh.isNodeResidualSignificant(i, j)) mesh.getNodeResidual(i, j);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = fuzzlog::discardLogging();
    (void)quiet;
    const std::vector<unsigned char> bytes(data, data + size);
    boost::shared_ptr<rc::RegularMesh> u, v;
    bool ok = false;
    try {
        ok = talvik::fromRawData(bytes, u, v);
    } catch (const std::exception&) {
        return 0;
    }
    // Bad bytes must be reported by an exception; returning false without one traps.
    check(ok);
    if (size == 0) {
        // Empty input counts as success without meshes, so it must leave before the pointers are
        // dereferenced below.
        check(!u && !v);
        return 0;
    }
    check(u && v);
    try {
        examine(*u);
        examine(*v);
    } catch (const WarpMeshError&) {
    }
    return 0;
}
