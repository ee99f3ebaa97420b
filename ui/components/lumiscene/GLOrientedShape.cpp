/*
 * Holds the centre and edge directions of box-like shapes and draws them from given half edges.
 */
#include "ui/components/lumiscene/GLOrientedShape.h"

#include "ui/components/lumiscene/ShapeSupport.h"

using namespace lumiscene;

void GLOrientedShape::setPos(double x, double y, double z)
{
    setVec(_pos, x, y, z);
}

void GLOrientedShape::getPos(double& x, double& y, double& z) const
{
    x = _pos[0], y = _pos[1], z = _pos[2];
}

void GLOrientedShape::setDir1(double x, double y, double z)
{
    setUnit(_dir1, x, y, z);
    // The second direction has to follow, or the edges would no longer be at right angles.
    updateDir2();
}

void GLOrientedShape::getDir1(double& x, double& y, double& z) const
{
    x = _dir1[0], y = _dir1[1], z = _dir1[2];
}

void GLOrientedShape::setDir2(double x, double y, double z)
{
    // Not renormalised: the length is the sine of the angle to the first direction.
    setUnit(_dir2, x, y, z);
    // With u = (1, 0, 0), a call with (1, 1, 0) stores (0, 0.707, 0). To replace both directions,
    // call setDir1() first: this step removes the part along the u of the moment, and what it
    // removes does not come back when u changes.
    perpendicularPart(_dir1, _dir2);
}

void GLOrientedShape::getDir2(double& x, double& y, double& z) const
{
    x = _dir2[0], y = _dir2[1], z = _dir2[2];
}

void GLOrientedShape::updateDir2()
{
    perpendicularPart(_dir1, _dir2);
}

void GLOrientedShape::drawBox(const double halfEdges[3], bool opaque)
{
    if (!_bVisible) return;
    glLoadName(static_cast<GLuint>(_nName));
    glPushMatrix();
    glTranslated(_pos[0], _pos[1], _pos[2]);
    bool blend = false;
    // glColor3ub sets alpha to full, so _alpha has no effect here and blend stays false.
    if (opaque)
        glColor3ub(_red, _green, _blue);
    else
        blend = beginColour(_red, _green, _blue, _alpha);
    drawBoxGeometry(_dir1, _dir2, halfEdges, _polygonMode == FILLED);
    if (blend) glDisable(GL_BLEND);
    glPopMatrix();
}
