#pragma once

#include "ui/components/lumiscene/GLEntity.h"

// A cube around a centre, its edges along a first direction u, a
// second v and u × v; drawn filled or as edges.
class GLCube : public GLEntity {
    LUMISCENE_ENTITY_CLASS(GLCube)
public:
    GLCube();
    ~GLCube() override = default;
    void create() override {}
    void draw() override;

    void setEdgeLength(double l) { _fEdge = l; }
    double getEdgeLength() const { return _fEdge; }
    void setPos(double x, double y, double z);
    void getPos(double& x, double& y, double& z) const;
    void setDir1(double x, double y, double z);
    void getDir1(double& x, double& y, double& z) const;
    void setDir2(double x, double y, double z);
    void getDir2(double& x, double& y, double& z) const;

    static void setDefaultEdgeLength(double l) { _fDefaultEdgeLength = l; }
    static double getDefaultEdgeLength() { return _fDefaultEdgeLength; }

protected:
    GLCube& operator=(const GLCube& other);
    void updateDir2();

private:
    double _fEdge;
    double _pos[3] = {0, 0, 0};
    double _dir1[3] = {1, 0, 0};
    double _dir2[3] = {0, 1, 0};
    static double _fDefaultEdgeLength;
};
