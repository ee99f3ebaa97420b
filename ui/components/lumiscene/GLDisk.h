/*
 * Declares a disk that can stand alone in a scene or close the end of another shape, as GLCylinder
 * uses it.
 */
#pragma once

#include "ui/components/lumiscene/GLEntity.h"

class GLUquadric;

// A flat disk (GLU quadric) at a position, facing its normal.
class GLDisk : public GLEntity {
    LUMISCENE_ENTITY_CLASS(GLDisk)
public:
    GLDisk();
    ~GLDisk() override;
    void create() override;
    void draw() override;

    void setRadius(double r);
    double getRadius() const { return _fRadius; }
    void setNbSlices(int n);
    int getNbSlices() const { return _nSlices; }
    void setPos(double x, double y, double z);
    void getPos(double& x, double& y, double& z) const;
    void setNormal(double x, double y, double z);
    void getNormal(double& x, double& y, double& z) const;

    static void setDefaultRadius(double r) { _fDefaultRadius = r; }
    static double getDefaultRadius() { return _fDefaultRadius; }
    static void setDefaultNbSlices(int n) { _nDefaultNbSlices = n; }
    static int getDefaultNbSlices() { return _nDefaultNbSlices; }

protected:
    GLDisk& operator=(const GLDisk& other);

private:
    // Radius and slice count are compiled into the display list, so writing either one calls for
    // resetGLId(). Position and normal are read afresh by draw() and need no reset.
    double _fRadius;
    int _nSlices;
    double _pos[3] = {0, 0, 0};
    double _normal[3] = {0, 0, 1};
    // Null until first needed, then owned by this disk and freed in its destructor.
    GLUquadric* _pQuadric = nullptr;
    static double _fDefaultRadius;
    static int _nDefaultNbSlices;
};
