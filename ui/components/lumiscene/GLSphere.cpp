/*
 * Draws a sphere from a display list that holds only its mesh. The list is compiled on the first
 * draw and again after the radius or a subdivision count changes. Position, colour, pick name and
 * polygon mode are applied around the list at draw time, so moving a sphere costs no recompile.
 */
#include "ui/components/lumiscene/GLSphere.h"

#include <GL/glu.h>

#include "ui/components/lumiscene/ShapeSupport.h"

using namespace lumiscene;

GLEntityRuntimeClass GLSphere::classGLSphere = {&GLSphere::createEntity, &GLSphere::copyEntity};
double GLSphere::_fDefaultRadius = 3.0;
int GLSphere::_nDefaultNbSlices = 32;
int GLSphere::_nDefaultNbStacks = 16;

GLEntity* GLSphere::createEntity()
{
    return new GLSphere;
}

GLEntity* GLSphere::copyEntity(const GLEntity& source)
{
    auto* copy = new GLSphere;
    *copy = static_cast<const GLSphere&>(source);
    return copy;
}

GLSphere::GLSphere() : _fRadius(_fDefaultRadius), _nSlices(_nDefaultNbSlices), _nStacks(_nDefaultNbStacks) {}

GLSphere::~GLSphere()
{
    if (_pQuadric) gluDeleteQuadric(_pQuadric);
}

// The quadric is left out on purpose: with a shared pointer, both destructors would delete the
// same one.
GLSphere& GLSphere::operator=(const GLSphere& other)
{
    GLEntity::operator=(other);
    _fRadius = other._fRadius;
    _nSlices = other._nSlices;
    _nStacks = other._nStacks;
    setVec(_pos, other._pos[0], other._pos[1], other._pos[2]);
    return *this;
}

void GLSphere::setRadius(double r)
{
    _fRadius = r;
    // The compiled list still holds the old radius; dropping its id makes the next draw build a
    // new one.
    resetGLId();
}

void GLSphere::setNbSlices(int n)
{
    _nSlices = n;
    resetGLId();
}

void GLSphere::setNbStacks(int n)
{
    _nStacks = n;
    resetGLId();
}

void GLSphere::setPos(double x, double y, double z)
{
    setVec(_pos, x, y, z);
}

void GLSphere::getPos(double& x, double& y, double& z) const
{
    x = _pos[0], y = _pos[1], z = _pos[2];
}

void GLSphere::create()
{
    if (isGLIdValid()) return;
    quadricOf(_pQuadric);
    newDisplayList();
    glNewList(static_cast<GLuint>(_nGLId), GL_COMPILE);
    gluSphere(_pQuadric, _fRadius, _nSlices, _nStacks);
    glEndList();
}

void GLSphere::draw()
{
    if (!_bVisible) return;
    if (!isGLIdValid()) create();
    glLoadName(static_cast<GLuint>(_nName));
    const bool wire = _polygonMode == WIREFRAME;
    if (wire) glPolygonMode(GL_FRONT, GL_LINE);
    else if (_polygonMode == FILLED) glPolygonMode(GL_FRONT, GL_FILL);
    glPushMatrix();
    glTranslated(_pos[0], _pos[1], _pos[2]);
    const bool blend = beginColour(_red, _green, _blue, _alpha);
    // A pick pass sends the mesh directly, because Mesa's selection mode crashes on lists made
    // from quadrics.
    if (selecting()) gluSphere(quadricOf(_pQuadric), _fRadius, _nSlices, _nStacks);
    else glCallList(static_cast<GLuint>(_nGLId));
    if (blend) glDisable(GL_BLEND);
    glPopMatrix();
    // Later entities are not drawn in wireframe.
    if (wire) glPolygonMode(GL_FRONT, GL_FILL);
}
