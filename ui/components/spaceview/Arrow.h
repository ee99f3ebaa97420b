/*
 * Declares an entity that stores no size, position or direction of its own: the geometry setters
 * and getters go straight to the two cylinders it holds. Callers see one arrow whose position is
 * the base of the stick, while the tip's position stays an internal result of placeTip.
 */
#pragma once

#include "ui/components/spaceview/Cylinder.h"

namespace v3ddx {

// A stick and a cone tip at its end, two cylinders; never picked.
class Arrow : public Entity {
    SPACEVIEW_ENTITY_CLASS(Arrow)

    void setColor(unsigned char red, unsigned char green, unsigned char blue) override;
    void setRed(unsigned char v) override;
    void setGreen(unsigned char v) override;
    void setBlue(unsigned char v) override;
    void setAlpha(unsigned char v) override;
    void setCullMode(CullMode mode) override;
    void setFillMode(FillMode mode) override;
    void create(IDirect3DDevice9* device) override;
    void draw(IDirect3DDevice9* device, D3DMATERIAL9* material, CoordSystem system) override;
    using Entity::isPicked;
    // Answers false whatever the arguments and leaves both reference parameters unwritten. The
    // using-declaration above keeps the inherited overloads callable, which this one would
    // otherwise hide.
    bool isPicked(double, double, double, double, double, double, double, double&, double&)
    {
        return false;
    }

    void setStickRadius(double r);
    void setTipRadius(double r);
    void setStickHeight(double h);
    void setTipHeight(double h);
    void setStickNbSlices(int n);
    void setStickNbStacks(int n);
    void setTipNbSlices(int n);
    void setTipNbStacks(int n);
    void setPos(Vec3D p);
    void setDir(Vec3D d);
    // The base radius stands for the whole stick because setStickRadius gives both ends the same
    // value.
    double getStickRadius() const { return stick()->getBaseRadius(); }
    double getTipRadius() const { return tip()->getBaseRadius(); }
    double getStickHeight() const { return stick()->getHeight(); }
    double getTipHeight() const { return tip()->getHeight(); }
    int getStickNbSlices() const { return stick()->getNbSlices(); }
    int getStickNbStacks() const { return stick()->getNbStacks(); }
    int getTipNbSlices() const { return tip()->getNbSlices(); }
    int getTipNbStacks() const { return tip()->getNbStacks(); }
    Vec3D getPos() const { return stick()->getPos(); }
    Vec3D getDir() const { return stick()->getDir(); }

protected:
    Arrow();
    // Clones the stick and the tip.
    Arrow(const Arrow& other);
    Arrow& operator=(const Arrow& other);
    ~Arrow() override;

    // The cast is unchecked; it holds because _stick and _tip are only ever filled with cylinders.
    Cylinder* stick() const { return static_cast<Cylinder*>(_stick.entityPtr()); }
    Cylinder* tip() const { return static_cast<Cylinder*>(_tip.entityPtr()); }

private:
    // Puts the tip's base at the stick's end.
    void placeTip();

    EntityPtr _stick, _tip;

    // These sizes are the arrow's own, so Cylinder's default radii and height do not affect it;
    // slice and stack counts do come from Cylinder's defaults at construction.
    static constexpr double _fDefaultStickRadius = 2.0;
    static constexpr double _fDefaultStickHeight = 20.0;
    static constexpr double _fDefaultTipRadius = 3.5;
    static constexpr double _fDefaultTipHeight = 7.0;
};

}  // namespace v3ddx
