#pragma once

#include "ui/components/lumiscene/GLEntity.h"

// A box of three edge lengths around a centre, its edges along a first direction u, a
// second v and u × v; drawn filled or as edges.
class GLBox : public GLEntity {
    LUMISCENE_ENTITY_CLASS(GLBox)
public:
    GLBox();
    ~GLBox() override = default;
    void create() override {}
    void draw() override;

    void setXEdgeLength(double l) { _fEdges[0] = l; }
    double getXEdgeLength() const { return _fEdges[0]; }
    void setYEdgeLength(double l) { _fEdges[1] = l; }
    double getYEdgeLength() const { return _fEdges[1]; }
    void setZEdgeLength(double l) { _fEdges[2] = l; }
    double getZEdgeLength() const { return _fEdges[2]; }
    void setPos(double x, double y, double z);
    void getPos(double& x, double& y, double& z) const;
    void setDir1(double x, double y, double z);
    void getDir1(double& x, double& y, double& z) const;
    void setDir2(double x, double y, double z);
    void getDir2(double& x, double& y, double& z) const;

    static void setDefaultEdgeLength(double l) { _fDefaultEdgeLength = l; }
    static double getDefaultEdgeLength() { return _fDefaultEdgeLength; }

protected:
    GLBox& operator=(const GLBox& other);
    void updateDir2();

private:
    double _fEdges[3];
    double _pos[3] = {0, 0, 0};
    double _dir1[3] = {1, 0, 0};
    double _dir2[3] = {0, 1, 0};
    static double _fDefaultEdgeLength;
};
