/*
 * Draws a segment directly with GL_LINES, without a display list. The end points are computed from
 * start, direction and length at each draw, so the setters only store values and have nothing to
 * invalidate.
 */
#include "ui/components/lumiscene/GLLine.h"

#include "ui/components/lumiscene/ShapeSupport.h"

using namespace lumiscene;

GLEntityRuntimeClass GLLine::classGLLine = {&GLLine::createEntity, &GLLine::copyEntity};

GLEntity* GLLine::createEntity()
{
    return new GLLine;
}

GLEntity* GLLine::copyEntity(const GLEntity& source)
{
    auto* copy = new GLLine;
    *copy = static_cast<const GLLine&>(source);
    return copy;
}

GLLine& GLLine::operator=(const GLLine& other)
{
    // Colour, name and visibility stay those of the receiver; only the geometry is taken over
    // below.
    GLEntity::operator=(other);
    setVec(_pos, other._pos[0], other._pos[1], other._pos[2]);
    setVec(_dir, other._dir[0], other._dir[1], other._dir[2]);
    _fLength = other._fLength;
    return *this;
}

void GLLine::setPos(double x, double y, double z)
{
    setVec(_pos, x, y, z);
}

void GLLine::getPos(double& x, double& y, double& z) const
{
    x = _pos[0], y = _pos[1], z = _pos[2];
}

void GLLine::setDir(double x, double y, double z)
{
    // The direction is kept at unit length so that _fLength alone decides how long the segment is.
    setUnit(_dir, x, y, z);
}

void GLLine::getDir(double& x, double& y, double& z) const
{
    x = _dir[0], y = _dir[1], z = _dir[2];
}

void GLLine::draw()
{
    if (!_bVisible) return;
    glLoadName(static_cast<GLuint>(_nName));
    glPushMatrix();
    const bool blend = beginColour(_red, _green, _blue, _alpha);
    glBegin(GL_LINES);
    glVertex3d(_pos[0], _pos[1], _pos[2]);
    // From (1, 0, 0) along (0, 0, 1) with length 10 the segment ends at (1, 0, 10).
    glVertex3d(_pos[0] + _fLength * _dir[0], _pos[1] + _fLength * _dir[1], _pos[2] + _fLength * _dir[2]);
    glEnd();
    // Lighting and light 0 are on when this returns, whatever their state before.
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    if (blend) glDisable(GL_BLEND);
    glPopMatrix();
}
