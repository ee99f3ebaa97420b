/*
 * Declares a segment whose end point is derived from its start, direction and length.
 */
#pragma once

#include "ui/components/lumiscene/GLEntity.h"

// A line segment from a start point along a unit direction.
class GLLine : public GLEntity {
    LUMISCENE_ENTITY_CLASS(GLLine)
public:
    GLLine() = default;
    ~GLLine() override = default;
    // Empty because draw() issues the vertices itself and there is no list to prepare.
    void create() override {}
    void draw() override;

    void setPos(double x, double y, double z);
    void getPos(double& x, double& y, double& z) const;
    void setDir(double x, double y, double z);
    void getDir(double& x, double& y, double& z) const;
    void setLength(double length) { _fLength = length; }
    double getLength() const { return _fLength; }

protected:
    GLLine& operator=(const GLLine& other);

private:
    double _pos[3] = {0, 0, 0};
    double _dir[3] = {0, 0, 1};
    double _fLength = 10.0;
};
