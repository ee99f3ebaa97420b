/*
 * Implements the base of the viewer's overlays: id and colour changes are checked before they are
 * stored, so a refused value leaves the entity as it was. Colours are copied from a fixed table
 * into the entity's own red, green and blue. Drawing and picking do nothing here and are meant to
 * be overridden.
 */
#include "ui/components/picturescope/Entity2D.h"

#include <string>

#include "ui/components/picturescope/PictureScopeLogger.h"

namespace imgv {

namespace {

const unsigned char kColorTable[15][3] = {
    {0, 0, 0},       {255, 255, 0}, {255, 0, 0},   {0, 255, 0},     {0, 0, 255},
    {255, 128, 0},   {0, 255, 255}, {255, 0, 255}, {128, 0, 0},     {0, 128, 0},
    {0, 0, 128},     {92, 0, 92},   {0, 0, 0},     {128, 128, 128}, {255, 255, 255},
};

}  // namespace

Entity2D::Entity2D() = default;

Entity2D::Entity2D(unsigned int id) : _id(id) {}

Entity2D::~Entity2D() = default;

bool Entity2D::colorOf(int c, unsigned char rgb[3])
{
    // Entry 0 of the table belongs to NONE and is refused; 14 is the last entry, white.
    if (c < 1 || c > 14) return false;
    for (int i = 0; i < 3; ++i) rgb[i] = kColorTable[c][i];
    return true;
}

void Entity2D::setId(unsigned int id)
{
    traceEvent("Entity2D::setId begin (id = " + std::to_string(id) + ")");
    if (id == INVALID_ID) throwPictureScopeError(__LINE__, __FILE__, "invalid entity id");
    _id = id;
    traceEvent("Entity2D::setId end");
}

void Entity2D::setColor(Color c)
{
    traceEvent("Entity2D::setColor begin (color = " + std::to_string(static_cast<int>(c)) + ")");
    unsigned char rgb[3];
    if (!colorOf(c, rgb)) throwPictureScopeError(__LINE__, __FILE__, "invalid color");
    _red = rgb[0];
    _green = rgb[1];
    _blue = rgb[2];
    traceEvent("Entity2D::setColor end");
}

void Entity2D::draw(const PictureScope&, HDC) const {}

// A plain Entity2D never turns up among the hits of PictureScope::pick.
bool Entity2D::isPicked(double, double, double, double&) const
{
    return false;
}

}  // namespace imgv
