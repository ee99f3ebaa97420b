/*
 * Declares a capped cylinder whose two disks are entities of their own, held through counted
 * handles. Callers set shape, place and colour on the cylinder, which passes on to the disks what
 * concerns them. The wall's display list is made on demand by draw() or create().
 */
#pragma once

#include "ui/components/lumiscene/GLEntity.h"

// A forward declaration is enough for the pointer member and keeps GL/glu.h out of this header.
class GLUquadric;
class GLDisk;

// A cylinder or cone (GLU quadric) from its base centre along its direction,
// closed by two disks.
class GLCylinder : public GLEntity {
    LUMISCENE_ENTITY_CLASS(GLCylinder)
public:
    GLCylinder();
    ~GLCylinder() override;
    void create() override;
    void draw() override;

    void setColor(unsigned char r, unsigned char g, unsigned char b) override;
    void setRed(unsigned char v) override;
    void setGreen(unsigned char v) override;
    void setBlue(unsigned char v) override;
    void setAlpha(unsigned char v) override;

    void setBaseRadius(double r);
    void setTopRadius(double r);
    void setRadius(double r);
    double getBaseRadius() const { return _fBaseRadius; }
    double getTopRadius() const { return _fTopRadius; }
    void setHeight(double h);
    double getHeight() const { return _fHeight; }
    void setNbSlices(int n);
    int getNbSlices() const { return _nSlices; }
    void setNbStacks(int n);
    int getNbStacks() const { return _nStacks; }
    void setPos(double x, double y, double z);
    void getPos(double& x, double& y, double& z) const;
    void setDir(double x, double y, double z);
    void getDir(double& x, double& y, double& z) const;

    static void setDefaultBaseRadius(double r) { _fDefaultBaseRadius = r; }
    static double getDefaultBaseRadius() { return _fDefaultBaseRadius; }
    static void setDefaultTopRadius(double r) { _fDefaultTopRadius = r; }
    static double getDefaultTopRadius() { return _fDefaultTopRadius; }
    static void setDefaultNbSlices(int n) { _nDefaultNbSlices = n; }
    static int getDefaultNbSlices() { return _nDefaultNbSlices; }
    static void setDefaultNbStacks(int n) { _nDefaultNbStacks = n; }
    static int getDefaultNbStacks() { return _nDefaultNbStacks; }

    // The disks stay owned by the cylinder and the pointers must not outlive it. A radius, colour
    // or place set directly on a disk lasts only until the matching setter of the cylinder
    // overwrites it.
    GLDisk* baseDisk();
    GLDisk* topDisk();

protected:
    GLCylinder& operator=(const GLCylinder& other);

private:
    // Has to run after each change of _pos, _dir or _fHeight, since the disks do not look back at
    // the cylinder.
    void placeDisks();

    double _fBaseRadius;
    double _fTopRadius;
    int _nSlices;
    int _nStacks;
    double _pos[3] = {0, 0, 0};
    double _dir[3] = {0, 0, 1};
    double _fHeight;
    // Owned by this instance and not copied by assignment, so that each destructor deletes its own
    // quadric.
    GLUquadric* _pQuadric = nullptr;
    GLEntityPtr _baseDisk;
    GLEntityPtr _topDisk;
    static double _fDefaultBaseRadius;
    static double _fDefaultTopRadius;
    static double _fDefaultHeight;
    static int _nDefaultNbSlices;
    static int _nDefaultNbStacks;
};
