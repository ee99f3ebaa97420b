#pragma once

#include "ui/components/lumiscene/GLEntity.h"

// What the box and the cube share: a centre and the directions of their
// edges, a first direction u, a second v and u × v, and their drawing as a
// box of given half edges.
class GLOrientedShape : public GLEntity {
public:
    void setPos(double x, double y, double z);
    void getPos(double& x, double& y, double& z) const;
    void setDir1(double x, double y, double z);
    void getDir1(double& x, double& y, double& z) const;
    void setDir2(double x, double y, double z);
    void getDir2(double& x, double& y, double& z) const;

protected:
    GLOrientedShape() = default;
    GLOrientedShape& operator=(const GLOrientedShape& other) = default;
    void updateDir2();
    // Half edges along u, v and u × v; a translucent colour blends unless
    // `opaque`, which draws in the colour without its alpha.
    void drawBox(const double halfEdges[3], bool opaque);

private:
    double _pos[3] = {0, 0, 0};
    double _dir1[3] = {1, 0, 0};
    double _dir2[3] = {0, 1, 0};
};
