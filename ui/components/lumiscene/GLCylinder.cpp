/*
 * Draws a cylinder or cone as a GLU wall closed by two GLDisk caps, and keeps the caps in step
 * with the wall. The wall is compiled into a display list in its own frame, from z = 0 up to the
 * height, and draw() places it through the matrix. Setters that change the shape therefore drop
 * the list and draw() builds it again, while those that only move or colour the cylinder keep it.
 * Height, position and direction changes also go through placeDisks(), because the caps hold scene
 * positions of their own.
 */
#include "ui/components/lumiscene/GLCylinder.h"

#include <GL/glu.h>

#include "ui/components/lumiscene/GLDisk.h"
#include "ui/components/lumiscene/ShapeSupport.h"

using namespace lumiscene;

GLEntityRuntimeClass GLCylinder::classGLCylinder = {&GLCylinder::createEntity, &GLCylinder::copyEntity};
double GLCylinder::_fDefaultBaseRadius = 3.0;
double GLCylinder::_fDefaultTopRadius = 3.0;
double GLCylinder::_fDefaultHeight = 20.0;
int GLCylinder::_nDefaultNbSlices = 32;
int GLCylinder::_nDefaultNbStacks = 16;

GLEntity* GLCylinder::createEntity()
{
    return new GLCylinder;
}

GLEntity* GLCylinder::copyEntity(const GLEntity& source)
{
    auto* copy = new GLCylinder;
    *copy = static_cast<const GLCylinder&>(source);
    return copy;
}

// Reads the defaults in force now; changing them later does not touch this cylinder. With the
// initial defaults the base cap ends up at (0, 0, 0) facing -z and the top cap at (0, 0, 20)
// facing +z.
GLCylinder::GLCylinder()
    : _fBaseRadius(_fDefaultBaseRadius),
      _fTopRadius(_fDefaultTopRadius),
      _nSlices(_nDefaultNbSlices),
      _nStacks(_nDefaultNbStacks),
      _fHeight(_fDefaultHeight),
      _baseDisk(&GLDisk::classGLDisk),
      _topDisk(&GLDisk::classGLDisk)
{
    topDisk()->setRadius(_fTopRadius);
    topDisk()->setNbSlices(_nSlices);
    baseDisk()->setRadius(_fBaseRadius);
    baseDisk()->setNbSlices(_nSlices);
    placeDisks();
}

GLCylinder::~GLCylinder()
{
    if (_pQuadric) gluDeleteQuadric(_pQuadric);
}

GLCylinder& GLCylinder::operator=(const GLCylinder& other)
{
    // Shares the source's display list, if it has one; colour, name and visibility are not taken
    // over.
    GLEntity::operator=(other);
    _fBaseRadius = other._fBaseRadius;
    _fTopRadius = other._fTopRadius;
    _nSlices = other._nSlices;
    _nStacks = other._nStacks;
    _fHeight = other._fHeight;
    setVec(_pos, other._pos[0], other._pos[1], other._pos[2]);
    setVec(_dir, other._dir[0], other._dir[1], other._dir[2]);
    // Building a handle from an entity copies that entity. Assigning the handles instead would
    // make both cylinders share their caps, and moving one would move the caps of the other.
    _baseDisk = GLEntityPtr(*other._baseDisk.entity());
    _topDisk = GLEntityPtr(*other._topDisk.entity());
    return *this;
}

GLDisk* GLCylinder::baseDisk()
{
    return static_cast<GLDisk*>(_baseDisk.entity());
}

GLDisk* GLCylinder::topDisk()
{
    return static_cast<GLDisk*>(_topDisk.entity());
}

void GLCylinder::placeDisks()
{
    baseDisk()->setPos(_pos[0], _pos[1], _pos[2]);
    baseDisk()->setNormal(-_dir[0], -_dir[1], -_dir[2]);
    // With the base at (1, 0, 0), direction (0, 0, 1) and height 20, the top cap goes to (1, 0,
    // 20).
    topDisk()->setPos(_pos[0] + _fHeight * _dir[0], _pos[1] + _fHeight * _dir[1],
                      _pos[2] + _fHeight * _dir[2]);
    topDisk()->setNormal(_dir[0], _dir[1], _dir[2]);
}

void GLCylinder::setColor(unsigned char r, unsigned char g, unsigned char b)
{
    GLEntity::setColor(r, g, b);
    baseDisk()->setColor(r, g, b);
    topDisk()->setColor(r, g, b);
}

void GLCylinder::setRed(unsigned char v)
{
    GLEntity::setRed(v);
    baseDisk()->setRed(v);
    topDisk()->setRed(v);
}

void GLCylinder::setGreen(unsigned char v)
{
    GLEntity::setGreen(v);
    baseDisk()->setGreen(v);
    topDisk()->setGreen(v);
}

void GLCylinder::setBlue(unsigned char v)
{
    GLEntity::setBlue(v);
    baseDisk()->setBlue(v);
    topDisk()->setBlue(v);
}

void GLCylinder::setAlpha(unsigned char v)
{
    GLEntity::setAlpha(v);
    baseDisk()->setAlpha(v);
    topDisk()->setAlpha(v);
}

void GLCylinder::setBaseRadius(double r)
{
    _fBaseRadius = r;
    baseDisk()->setRadius(r);
    resetGLId();
}

void GLCylinder::setTopRadius(double r)
{
    _fTopRadius = r;
    topDisk()->setRadius(r);
    resetGLId();
}

void GLCylinder::setRadius(double r)
{
    setBaseRadius(r);
    setTopRadius(r);
}

void GLCylinder::setHeight(double h)
{
    _fHeight = h;
    placeDisks();
    resetGLId();
}

// The caps take the same slice count so that their rims follow the edges of the wall.
void GLCylinder::setNbSlices(int n)
{
    _nSlices = n;
    baseDisk()->setNbSlices(n);
    topDisk()->setNbSlices(n);
    resetGLId();
}

void GLCylinder::setNbStacks(int n)
{
    _nStacks = n;
    resetGLId();
}

void GLCylinder::setPos(double x, double y, double z)
{
    setVec(_pos, x, y, z);
    placeDisks();
}

void GLCylinder::getPos(double& x, double& y, double& z) const
{
    x = _pos[0], y = _pos[1], z = _pos[2];
}

void GLCylinder::setDir(double x, double y, double z)
{
    setUnit(_dir, x, y, z);
    placeDisks();
}

void GLCylinder::getDir(double& x, double& y, double& z) const
{
    x = _dir[0], y = _dir[1], z = _dir[2];
}

void GLCylinder::create()
{
    if (isGLIdValid()) return;
    // The pointer starts null and gluCylinder below reads the member directly, so this has to come
    // first.
    quadricOf(_pQuadric);
    newDisplayList();
    glNewList(static_cast<GLuint>(_nGLId), GL_COMPILE);
    gluCylinder(_pQuadric, _fBaseRadius, _fTopRadius, _fHeight, _nSlices, _nStacks);
    glEndList();
    topDisk()->create();
    baseDisk()->create();
}

void GLCylinder::draw()
{
    if (!_bVisible) return;
    if (!isGLIdValid()) create();
    glLoadName(static_cast<GLuint>(_nName));
    glPushMatrix();
    placeAlong(_pos, _dir);
    const bool blend = beginColour(_red, _green, _blue, _alpha);
    // Both branches must describe the same shape: a change to these arguments belongs in create()
    // as well.
    if (selecting()) gluCylinder(quadricOf(_pQuadric), _fBaseRadius, _fTopRadius, _fHeight, _nSlices, _nStacks);
    else glCallList(static_cast<GLuint>(_nGLId));
    if (blend) glDisable(GL_BLEND);
    glPopMatrix();
    // The caps place themselves, so they are drawn after the pop; inside the pushed matrix they
    // would be moved twice.
    baseDisk()->draw();
    topDisk()->draw();
}
