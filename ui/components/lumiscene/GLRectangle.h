#pragma once

#include <memory>

#include "ui/components/lumiscene/GLEntity.h"

class IImage;

// A flat rectangle in the plane of u and v through its position; it can show
// an 8-bit grey image as a texture, brightened through a fixed table.
class GLRectangle : public GLEntity {
    LUMISCENE_ENTITY_CLASS(GLRectangle)
public:
    GLRectangle();
    ~GLRectangle() override;
    void create() override {}
    void draw() override;

    // Makes a texture for images of this size, showing a placeholder ramp.
    void setTexture(const IImage& image);
    // Uploads the image's grey levels; needs setTexture with the same size.
    void updateTexture(const IImage& image);

    void setXEdgeLength(double length);
    double getXEdgeLength() const { return _fXEdgeLength; }
    void setXes(double xmin, double xmax);
    void getXes(double& xmin, double& xmax) const;
    void setYEdgeLength(double length);
    double getYEdgeLength() const { return _fYEdgeLength; }
    void setYes(double ymin, double ymax);
    void getYes(double& ymin, double& ymax) const;
    void setPos(double x, double y, double z);
    void getPos(double& x, double& y, double& z) const;
    void setDir1(double x, double y, double z);
    void setDir2(double x, double y, double z);
    void getDir1(double& x, double& y, double& z) const;
    void getDir2(double& x, double& y, double& z) const;

    unsigned int getTexture() const { return _nTexture; }
    void getTextureSize(unsigned int& width, unsigned int& height) const;

    static void setDefaultEdgeLength(double length) { _fDefaultEdgeLength = length; }
    static double getDefaultEdgeLength() { return _fDefaultEdgeLength; }

protected:
    void updateDir2();

private:
    void corner(int xi, int yi) const;
    void uploadPixels() const;

    double _fXEdgeLength;
    double _fYEdgeLength;
    double _fXMin, _fXMax;
    double _fYMin, _fYMax;
    double _pos[3] = {0, 0, 0};
    double _u[3] = {1, 0, 0};
    double _v[3] = {0, 1, 0};
    unsigned int _nTexture = 0;
    bool _bTextureValid = false;
    unsigned int _nImageWidth = 0, _nImageHeight = 0;
    unsigned int _nTextureWidth = 0, _nTextureHeight = 0;
    std::unique_ptr<unsigned char[]> _pPalette;
    std::unique_ptr<unsigned char[]> _pPixels;
    static double _fDefaultEdgeLength;
};
