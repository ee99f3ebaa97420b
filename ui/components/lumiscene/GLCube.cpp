#include "ui/components/lumiscene/GLCube.h"

#include "ui/components/lumiscene/ShapeSupport.h"

using namespace lumiscene;

GLEntityRuntimeClass GLCube::classGLCube = {&GLCube::createEntity, &GLCube::copyEntity};
double GLCube::_fDefaultEdgeLength = 6.0;

GLEntity* GLCube::createEntity()
{
    return new GLCube;
}

GLEntity* GLCube::copyEntity(const GLEntity& source)
{
    auto* copy = new GLCube;
    *copy = static_cast<const GLCube&>(source);
    return copy;
}

GLCube::GLCube() : _fEdge(_fDefaultEdgeLength) {}

GLCube& GLCube::operator=(const GLCube& other)
{
    GLEntity::operator=(other);
    _fEdge = other._fEdge;
    setVec(_pos, other._pos[0], other._pos[1], other._pos[2]);
    setVec(_dir1, other._dir1[0], other._dir1[1], other._dir1[2]);
    setVec(_dir2, other._dir2[0], other._dir2[1], other._dir2[2]);
    return *this;
}

void GLCube::setPos(double x, double y, double z)
{
    setVec(_pos, x, y, z);
}

void GLCube::getPos(double& x, double& y, double& z) const
{
    x = _pos[0], y = _pos[1], z = _pos[2];
}

void GLCube::setDir1(double x, double y, double z)
{
    setUnit(_dir1, x, y, z);
    updateDir2();
}

void GLCube::getDir1(double& x, double& y, double& z) const
{
    x = _dir1[0], y = _dir1[1], z = _dir1[2];
}

void GLCube::setDir2(double x, double y, double z)
{
    // Not renormalised: the length is the sine of the angle to the first direction.
    setUnit(_dir2, x, y, z);
    perpendicularPart(_dir1, _dir2);
}

void GLCube::getDir2(double& x, double& y, double& z) const
{
    x = _dir2[0], y = _dir2[1], z = _dir2[2];
}

void GLCube::updateDir2()
{
    perpendicularPart(_dir1, _dir2);
}

void GLCube::draw()
{
    if (!_bVisible) return;
    glLoadName(static_cast<GLuint>(_nName));
    glPushMatrix();
    glTranslated(_pos[0], _pos[1], _pos[2]);
    // Cubes are always opaque.
    glColor3ub(_red, _green, _blue);
    const double h[3] = {_fEdge / 2, _fEdge / 2, _fEdge / 2};
    drawBoxGeometry(_dir1, _dir2, h, _polygonMode == FILLED);
    glPopMatrix();
}
