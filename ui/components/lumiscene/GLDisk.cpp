/*
 * Draws a flat disk through GLU, compiled once into a display list and replayed at each draw. The
 * list holds the disk around the origin in the plane z = 0; draw() brings it to its position and
 * normal through the matrix. For that reason only radius and slice count invalidate the list.
 */
#include "ui/components/lumiscene/GLDisk.h"

#include <GL/glu.h>

#include "ui/components/lumiscene/ShapeSupport.h"

using namespace lumiscene;

GLEntityRuntimeClass GLDisk::classGLDisk = {&GLDisk::createEntity, &GLDisk::copyEntity};
double GLDisk::_fDefaultRadius = 3.0;
int GLDisk::_nDefaultNbSlices = 32;

GLEntity* GLDisk::createEntity()
{
    return new GLDisk;
}

GLEntity* GLDisk::copyEntity(const GLEntity& source)
{
    auto* copy = new GLDisk;
    *copy = static_cast<const GLDisk&>(source);
    return copy;
}

GLDisk::GLDisk() : _fRadius(_fDefaultRadius), _nSlices(_nDefaultNbSlices) {}

GLDisk::~GLDisk()
{
    if (_pQuadric) gluDeleteQuadric(_pQuadric);
}

GLDisk& GLDisk::operator=(const GLDisk& other)
{
    // Drops this disk's own list and joins the source's. A later setRadius() on either disk
    // releases only that one's share, and the other goes on drawing the old list.
    GLEntity::operator=(other);
    _fRadius = other._fRadius;
    _nSlices = other._nSlices;
    setVec(_pos, other._pos[0], other._pos[1], other._pos[2]);
    setVec(_normal, other._normal[0], other._normal[1], other._normal[2]);
    return *this;
}

void GLDisk::setRadius(double r)
{
    _fRadius = r;
    resetGLId();
}

void GLDisk::setNbSlices(int n)
{
    _nSlices = n;
    resetGLId();
}

void GLDisk::setPos(double x, double y, double z)
{
    setVec(_pos, x, y, z);
}

void GLDisk::getPos(double& x, double& y, double& z) const
{
    x = _pos[0], y = _pos[1], z = _pos[2];
}

void GLDisk::setNormal(double x, double y, double z)
{
    setUnit(_normal, x, y, z);
}

void GLDisk::getNormal(double& x, double& y, double& z) const
{
    x = _normal[0], y = _normal[1], z = _normal[2];
}

void GLDisk::create()
{
    if (isGLIdValid()) return;
    quadricOf(_pQuadric);
    newDisplayList();
    glNewList(static_cast<GLuint>(_nGLId), GL_COMPILE);
    // An inner radius of 0 leaves no hole, and one ring is enough for a flat surface. With 32
    // slices the rim is a polygon of 32 sides.
    gluDisk(_pQuadric, 0, _fRadius, _nSlices, 1);
    glEndList();
}

void GLDisk::draw()
{
    if (!_bVisible) return;
    // Catches both a first draw and a list dropped by a setter or by forgetDisplayLists().
    if (!isGLIdValid()) create();
    glLoadName(static_cast<GLuint>(_nName));
    glPushMatrix();
    placeAlong(_pos, _normal);
    const bool blend = beginColour(_red, _green, _blue, _alpha);
    if (selecting()) gluDisk(quadricOf(_pQuadric), 0, _fRadius, _nSlices, 1);
    else glCallList(static_cast<GLuint>(_nGLId));
    if (blend) glDisable(GL_BLEND);
    glPopMatrix();
}
