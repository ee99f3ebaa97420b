/*
 * Assembles an arrow from four entities, a cylinder and a disk each for stick and tip, and keeps
 * them consistent. Setters pass a value on to the parts it concerns, while position and direction
 * are stored only in the stick, from which the tip's place is worked out. Stick height has to be
 * set before setPos or setDir, since only these two move the tip.
 */
#include "ui/components/lumiscene/GLArrow.h"

#include "ui/components/lumiscene/GLCylinder.h"
#include "ui/components/lumiscene/GLDisk.h"
#include "ui/components/lumiscene/ShapeSupport.h"

using namespace lumiscene;

// The pair of functions through which an arrow is made or copied when only its runtime class is
// known.
GLEntityRuntimeClass GLArrow::classGLArrow = {&GLArrow::createEntity, &GLArrow::copyEntity};
double GLArrow::_fDefaultStickRadius = 2.0;
double GLArrow::_fDefaultTipRadius = 3.5;
double GLArrow::_fDefaultStickHeight = 20.0;
double GLArrow::_fDefaultTipHeight = 7.0;

GLEntity* GLArrow::createEntity()
{
    return new GLArrow;
}

GLEntity* GLArrow::copyEntity(const GLEntity& source)
{
    auto* copy = new GLArrow;
    *copy = static_cast<const GLArrow&>(source);
    return copy;
}

GLArrow::GLArrow()
    : _stick(&GLCylinder::classGLCylinder),
      _tip(&GLCylinder::classGLCylinder),
      _stickDisk(&GLDisk::classGLDisk),
      _tipDisk(&GLDisk::classGLDisk)
{
    tip()->setBaseRadius(_fDefaultTipRadius);
    tip()->setTopRadius(0);
    tip()->setHeight(_fDefaultTipHeight);
    stick()->setRadius(_fDefaultStickRadius);
    stick()->setHeight(_fDefaultStickHeight);
    tipDisk()->setRadius(_fDefaultTipRadius);
    stickDisk()->setRadius(_fDefaultStickRadius);
    // This uses whatever direction the new stick has; the setDir call after it fixes the direction
    // and places the tip again.
    setPos(0, 0, 0);
    setDir(0, 0, 1);
}

GLArrow::~GLArrow() = default;

GLArrow& GLArrow::operator=(const GLArrow& other)
{
    GLEntity::operator=(other);
    _stick = GLEntityPtr(*other._stick.entity());
    _tip = GLEntityPtr(*other._tip.entity());
    _stickDisk = GLEntityPtr(*other._stickDisk.entity());
    _tipDisk = GLEntityPtr(*other._tipDisk.entity());
    return *this;
}

GLCylinder* GLArrow::stick() { return static_cast<GLCylinder*>(_stick.entity()); }
GLCylinder* GLArrow::tip() { return static_cast<GLCylinder*>(_tip.entity()); }
GLDisk* GLArrow::stickDisk() { return static_cast<GLDisk*>(_stickDisk.entity()); }
GLDisk* GLArrow::tipDisk() { return static_cast<GLDisk*>(_tipDisk.entity()); }
const GLCylinder* GLArrow::stick() const { return static_cast<const GLCylinder*>(_stick.entity()); }
const GLCylinder* GLArrow::tip() const { return static_cast<const GLCylinder*>(_tip.entity()); }

void GLArrow::setColor(unsigned char red, unsigned char green, unsigned char blue)
{
    GLEntity::setColor(red, green, blue);
    stick()->setColor(red, green, blue);
    tip()->setColor(red, green, blue);
    stickDisk()->setColor(red, green, blue);
    tipDisk()->setColor(red, green, blue);
}

// The disk closes the stick's end, so both radii must change together.
void GLArrow::setStickRadius(double r)
{
    stick()->setRadius(r);
    stickDisk()->setRadius(r);
}

double GLArrow::getStickRadius() const
{
    return stick()->getBaseRadius();
}

void GLArrow::setTipRadius(double r)
{
    tip()->setBaseRadius(r);
    tipDisk()->setRadius(r);
}

double GLArrow::getTipRadius() const
{
    return tip()->getBaseRadius();
}

// Leaves tip and tip disk where they are until the next setPos or setDir.
void GLArrow::setStickHeight(double h)
{
    stick()->setHeight(h);
}

double GLArrow::getStickHeight() const
{
    return stick()->getHeight();
}

void GLArrow::setTipHeight(double h)
{
    tip()->setHeight(h);
}

double GLArrow::getTipHeight() const
{
    return tip()->getHeight();
}

// The stick's base is the arrow's position; the cone and its disk start one stick height further
// along the direction. A stick 13 high at (10, 0, 0) pointing along +Z puts them at (10, 0, 13).
void GLArrow::setPos(double x, double y, double z)
{
    const double h = stick()->getHeight();
    double d[3];
    stick()->getDir(d[0], d[1], d[2]);
    stick()->setPos(x, y, z);
    stickDisk()->setPos(x, y, z);
    tip()->setPos(x + h * d[0], y + h * d[1], z + h * d[2]);
    tipDisk()->setPos(x + h * d[0], y + h * d[1], z + h * d[2]);
}

void GLArrow::getPos(double& x, double& y, double& z) const
{
    stick()->getPos(x, y, z);
}

void GLArrow::setDir(double x, double y, double z)
{
    stick()->setDir(x, y, z);
    tip()->setDir(x, y, z);
    // Both disks close the rear of their part, so they face against the arrow: one pointing along
    // +Z has normals (0, 0, -1).
    stickDisk()->setNormal(-x, -y, -z);
    tipDisk()->setNormal(-x, -y, -z);
    // The tip sits on the stick's end for any length of the direction given.
    double d[3], p[3];
    // Read back from the stick instead of using x, y and z, whose length would otherwise scale the
    // offset.
    stick()->getDir(d[0], d[1], d[2]);
    stick()->getPos(p[0], p[1], p[2]);
    const double h = stick()->getHeight();
    tip()->setPos(p[0] + h * d[0], p[1] + h * d[1], p[2] + h * d[2]);
    tipDisk()->setPos(p[0] + h * d[0], p[1] + h * d[1], p[2] + h * d[2]);
}

void GLArrow::getDir(double& x, double& y, double& z) const
{
    stick()->getDir(x, y, z);
}

void GLArrow::create()
{
    tip()->create();
    stick()->create();
    tipDisk()->create();
    stickDisk()->create();
}

void GLArrow::draw()
{
    // The arrow's own flag decides for all four parts.
    if (!_bVisible) return;
    tip()->draw();
    stick()->draw();
    tipDisk()->draw();
    stickDisk()->draw();
}
