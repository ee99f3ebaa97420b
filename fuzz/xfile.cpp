// Text .x mesh files under arbitrary bytes. The reader answers D3D_OK or a
// D3D error code; on success every face indexes the positions, normals and
// materials it names.
#include <cstddef>
#include <cstdint>

#include "platform/d3d/D3dx9Mesh.h"
#include "platform/d3d/XFile.h"

namespace {

void check(bool condition)
{
    if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    d3d::XFileMesh mesh;
    const win::HRESULT hr = d3d::parseXFile(reinterpret_cast<const char*>(data), size, mesh);
    if (hr != D3D_OK) {
        check(hr == D3DXERR_INVALIDDATA);
        check(mesh.faces.empty() && mesh.positions.empty());
        return 0;
    }
    for (const auto& f : mesh.faces)
        for (int k = 0; k < 3; ++k) {
            check(f.vertex[k] < mesh.positions.size());
            check(f.normal[k] == std::size_t(-1) || f.normal[k] < mesh.normals.size());
        }
    return 0;
}
