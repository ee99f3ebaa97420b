/*
 * Draws an arrow as two Cylinder entities and keeps the cone sitting on the stick's end. The stick
 * holds the arrow's position and direction, and placeTip derives the tip's position from them, so
 * whatever moves, turns or lengthens the stick calls it last. Colour, cull and fill setters write
 * to both parts as well as to the Entity base, because draw renders the parts and not the arrow
 * itself.
 */
#include "ui/components/spaceview/Arrow.h"

namespace v3ddx {

SPACEVIEW_ENTITY_IMPL(Arrow)

Arrow::Arrow() : _stick(&Cylinder::classCylinder), _tip(&Cylinder::classCylinder)
{
    tip()->setBaseRadius(_fDefaultTipRadius);
    tip()->setTopRadius(0);
    tip()->setHeight(_fDefaultTipHeight);
    stick()->setRadius(_fDefaultStickRadius);
    stick()->setHeight(_fDefaultStickHeight);
    // Both cylinders start at the origin pointing along (0, 1, 0), so the tip's base lands at (0,
    // 20, 0) and its point at y = 27.
    placeTip();
}

Arrow::Arrow(const Arrow& other) : Entity(other), _stick(*other.stick()), _tip(*other.tip()) {}

Arrow& Arrow::operator=(const Arrow& other)
{
    if (this == &other) return *this;
    Entity::operator=(other);
    // New parts are built from the other arrow's, as in the copy constructor; shared parts would
    // let a setter on one arrow reshape both.
    _stick = EntityPtr(*other.stick());
    _tip = EntityPtr(*other.tip());
    return *this;
}

Arrow::~Arrow() = default;

void Arrow::placeTip()
{
    tip()->setPos(stick()->getPos() + stick()->getHeight() * stick()->getDir());
}

void Arrow::setColor(unsigned char red, unsigned char green, unsigned char blue)
{
    stick()->setColor(red, green, blue);
    tip()->setColor(red, green, blue);
    Entity::setColor(red, green, blue);
}

void Arrow::setRed(unsigned char v)
{
    stick()->setRed(v);
    tip()->setRed(v);
    Entity::setRed(v);
}

void Arrow::setGreen(unsigned char v)
{
    stick()->setGreen(v);
    tip()->setGreen(v);
    Entity::setGreen(v);
}

void Arrow::setBlue(unsigned char v)
{
    stick()->setBlue(v);
    tip()->setBlue(v);
    Entity::setBlue(v);
}

void Arrow::setAlpha(unsigned char v)
{
    stick()->setAlpha(v);
    tip()->setAlpha(v);
    Entity::setAlpha(v);
}

void Arrow::setCullMode(CullMode mode)
{
    Entity::setCullMode(mode);
    stick()->setCullMode(mode);
    tip()->setCullMode(mode);
}

void Arrow::setFillMode(FillMode mode)
{
    Entity::setFillMode(mode);
    stick()->setFillMode(mode);
    tip()->setFillMode(mode);
}

void Arrow::setStickRadius(double r)
{
    stick()->setRadius(r);
}

void Arrow::setTipRadius(double r)
{
    tip()->setBaseRadius(r);
}

void Arrow::setStickHeight(double h)
{
    stick()->setHeight(h);
    placeTip();
}

void Arrow::setTipHeight(double h)
{
    // The tip extends from its base away from the stick, so a new height moves only the point and
    // needs no placeTip.
    tip()->setHeight(h);
}

void Arrow::setStickNbSlices(int n)
{
    stick()->setNbSlices(n);
}

void Arrow::setStickNbStacks(int n)
{
    stick()->setNbStacks(n);
}

void Arrow::setTipNbSlices(int n)
{
    tip()->setNbSlices(n);
}

void Arrow::setTipNbStacks(int n)
{
    tip()->setNbStacks(n);
}

void Arrow::setPos(Vec3D p)
{
    stick()->setPos(p);
    placeTip();
}

void Arrow::setDir(Vec3D d)
{
    // The stick must turn before placeTip, which reads the normalised direction back: (0, 0, 5) is
    // stored as (0, 0, 1), so a stick of height 20 puts the tip 20 along z, not 100.
    stick()->setDir(d);
    tip()->setDir(d);
    placeTip();
}

void Arrow::create(IDirect3DDevice9* device)
{
    tip()->create(device);
    stick()->create(device);
}

void Arrow::draw(IDirect3DDevice9* device, D3DMATERIAL9* material, CoordSystem system)
{
    if (!_bVisible) return;
    for (Cylinder* c : {tip(), stick()}) {
        // Each part is centred at a different point, so its own world matrix has to be set before
        // it draws.
        if (device) device->SetTransform(D3DTS_WORLD, &c->getWorldTransfoMatrix());
        c->draw(device, material, system);
    }
}

}  // namespace v3ddx
