#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "platform/d3d/D3d9.h"

// Reader of text-form .x mesh files, inside the D3DX stand-in.
namespace d3d {

struct XFileMaterial {
    D3DMATERIAL9 material{};
    std::string texture;  // TextureFilename, not loaded
};

struct XFileFace {
    std::size_t vertex[3];
    std::size_t normal[3];  // past the normals: none
    unsigned long material;
};

// Every mesh of a file merged, in the file's frames.
struct XFileMesh {
    std::vector<std::array<float, 3>> positions;
    std::vector<std::array<float, 3>> normals;
    std::vector<XFileFace> faces;
    std::vector<XFileMaterial> materials;
};

// D3D_OK, D3DXERR_INVALIDDATA for a binary, compressed or malformed text.
win::HRESULT parseXFile(const char* data, std::size_t size, XFileMesh& out);
// As parseXFile; E_FAIL when the file cannot be read.
win::HRESULT readXFile(const std::string& path, XFileMesh& out);

}  // namespace d3d
