/*
 * Holds the shape of a sphere entity: a radius, slice and stack counts and a position. New spheres
 * take radius and counts from the static defaults at construction, so changing a default leaves
 * existing spheres as they are.
 */
#pragma once

#include "ui/components/lumiscene/GLEntity.h"

class GLUquadric;

// A sphere (GLU quadric) around its position.
class GLSphere : public GLEntity {
    LUMISCENE_ENTITY_CLASS(GLSphere)
public:
    GLSphere();
    ~GLSphere() override;
    void create() override;
    void draw() override;

    void setRadius(double r);
    double getRadius() const { return _fRadius; }
    void setNbSlices(int n);
    void setNbStacks(int n);
    void setPos(double x, double y, double z);
    void getPos(double& x, double& y, double& z) const;

    static void setDefaultRadius(double r) { _fDefaultRadius = r; }
    static double getDefaultRadius() { return _fDefaultRadius; }
    static void setDefaultNbSlices(int n) { _nDefaultNbSlices = n; }
    static int getDefaultNbSlices() { return _nDefaultNbSlices; }
    static void setDefaultNbStacks(int n) { _nDefaultNbStacks = n; }
    static int getDefaultNbStacks() { return _nDefaultNbStacks; }

protected:
    // Takes over the base part, shape and position, but not the quadric.
    GLSphere& operator=(const GLSphere& other);

private:
    double _fRadius;
    int _nSlices;
    int _nStacks;
    double _pos[3] = {0, 0, 0};
    // Owned by this sphere; null until first needed, deleted by the destructor.
    GLUquadric* _pQuadric = nullptr;
    static double _fDefaultRadius;
    static int _nDefaultNbSlices;
    static int _nDefaultNbStacks;
};
