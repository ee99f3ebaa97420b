/*
 * Declares an arrow that acts as one entity but draws through four others. The parts are held by
 * generic handles, and the protected accessors cast them to their real classes, which relies on
 * the constructor having created exactly those.
 */
#pragma once

#include "ui/components/lumiscene/GLEntity.h"

class GLCylinder;
class GLDisk;

// An arrow: a stick cylinder closed by a disk, and a cone tip on its end
// closed by a disk.
class GLArrow : public GLEntity {
    LUMISCENE_ENTITY_CLASS(GLArrow)
public:
    GLArrow();
    ~GLArrow() override;
    void create() override;
    void draw() override;
    void setColor(unsigned char red, unsigned char green, unsigned char blue) override;

    void setStickRadius(double r);
    double getStickRadius() const;
    void setTipRadius(double r);
    double getTipRadius() const;
    void setStickHeight(double h);
    double getStickHeight() const;
    void setTipHeight(double h);
    double getTipHeight() const;
    void setPos(double x, double y, double z);
    void getPos(double& x, double& y, double& z) const;
    void setDir(double x, double y, double z);
    void getDir(double& x, double& y, double& z) const;

protected:
    // Protected, so outside code cannot assign arrows directly; copyEntity uses it.
    GLArrow& operator=(const GLArrow& other);
    GLCylinder* stick();
    GLCylinder* tip();
    GLDisk* stickDisk();
    GLDisk* tipDisk();
    const GLCylinder* stick() const;
    const GLCylinder* tip() const;

private:
    GLEntityPtr _stick;
    GLEntityPtr _tip;
    GLEntityPtr _stickDisk;
    GLEntityPtr _tipDisk;
    // Read by the constructor only, so a change affects arrows made later, not existing ones.
    static double _fDefaultStickRadius;
    static double _fDefaultTipRadius;
    static double _fDefaultStickHeight;
    static double _fDefaultTipHeight;
};
