#pragma once

#include <cstdint>

namespace rc {

class RegularMesh;

// Reads the residual of a mesh at an image position (pixels). Refers to a
// mesh it does not own, which must outlive it. The readers are const and may
// run on several threads at once while nobody changes the mesh.
class MeshInterpolator {
public:
    // Margin width 10 pixels.
    explicit MeshInterpolator(const RegularMesh& mesh);

    // Width of the bands just before and beyond the image in which the
    // inverse lookup refuses positions, pixels.
    void setOffsetImageSize(std::uint32_t offset);
    const RegularMesh& getMesh() const { return *_pMesh; }

    // Forward (inverse) residual at (u, v) into out; false and 0 when the
    // lookup cannot be made.
    virtual bool getResidualValue(double u, double v, double& out) const = 0;
    virtual bool getInvResidualValue(double u, double v, double& out) const = 0;

protected:
    // Not deleted through the base.
    ~MeshInterpolator() = default;

    const RegularMesh* _pMesh;
    std::uint32_t _nOffsetImageSize = 10;
};

// Bilinear interpolation of the four node residuals of the cell holding the
// position.
class BilinearMeshInterpolator final : public MeshInterpolator {
public:
    explicit BilinearMeshInterpolator(const RegularMesh& mesh);

    bool getResidualValue(double u, double v, double& out) const override;
    bool getInvResidualValue(double u, double v, double& out) const override;

private:
    // (1-tu)(1-tv) r00 + tu (1-tv) r01 + tv (1-tu) r10 + tu tv r11, tu and tv
    // in [0, 1].
    double bilinearInterpolation(double tu, double tv, double r00, double r01, double r10,
                                 double r11) const;
    bool interpolate(double u, double v, bool inverse, double& out) const;
};

}  // namespace rc
