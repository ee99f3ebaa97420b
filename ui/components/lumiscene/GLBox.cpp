#include "ui/components/lumiscene/GLBox.h"

#include "ui/components/lumiscene/ShapeSupport.h"

using namespace lumiscene;

GLEntityRuntimeClass GLBox::classGLBox = {&GLBox::createEntity, &GLBox::copyEntity};
double GLBox::_fDefaultEdgeLength = 6.0;

GLEntity* GLBox::createEntity()
{
    return new GLBox;
}

GLEntity* GLBox::copyEntity(const GLEntity& source)
{
    auto* copy = new GLBox;
    *copy = static_cast<const GLBox&>(source);
    return copy;
}

GLBox::GLBox() : _fEdges{_fDefaultEdgeLength, _fDefaultEdgeLength, _fDefaultEdgeLength} {}

GLBox& GLBox::operator=(const GLBox& other)
{
    GLEntity::operator=(other);
    for (int i = 0; i < 3; ++i) _fEdges[i] = other._fEdges[i];
    setVec(_pos, other._pos[0], other._pos[1], other._pos[2]);
    setVec(_dir1, other._dir1[0], other._dir1[1], other._dir1[2]);
    setVec(_dir2, other._dir2[0], other._dir2[1], other._dir2[2]);
    return *this;
}

void GLBox::setPos(double x, double y, double z)
{
    setVec(_pos, x, y, z);
}

void GLBox::getPos(double& x, double& y, double& z) const
{
    x = _pos[0], y = _pos[1], z = _pos[2];
}

void GLBox::setDir1(double x, double y, double z)
{
    setUnit(_dir1, x, y, z);
    updateDir2();
}

void GLBox::getDir1(double& x, double& y, double& z) const
{
    x = _dir1[0], y = _dir1[1], z = _dir1[2];
}

void GLBox::setDir2(double x, double y, double z)
{
    // Not renormalised: the length is the sine of the angle to the first direction.
    setUnit(_dir2, x, y, z);
    perpendicularPart(_dir1, _dir2);
}

void GLBox::getDir2(double& x, double& y, double& z) const
{
    x = _dir2[0], y = _dir2[1], z = _dir2[2];
}

void GLBox::updateDir2()
{
    perpendicularPart(_dir1, _dir2);
}

void GLBox::draw()
{
    if (!_bVisible) return;
    glLoadName(static_cast<GLuint>(_nName));
    glPushMatrix();
    glTranslated(_pos[0], _pos[1], _pos[2]);
    const bool blend = beginColour(_red, _green, _blue, _alpha);
    const double h[3] = {_fEdges[0] / 2, _fEdges[1] / 2, _fEdges[2] / 2};
    drawBoxGeometry(_dir1, _dir2, h, _polygonMode == FILLED);
    if (blend) glDisable(GL_BLEND);
    glPopMatrix();
}
