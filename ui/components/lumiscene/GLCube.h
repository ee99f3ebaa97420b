#pragma once

#include "ui/components/lumiscene/GLOrientedShape.h"

// A cube around a centre, its edges along a first direction u, a
// second v and u × v; drawn filled or as edges.
class GLCube : public GLOrientedShape {
    LUMISCENE_ENTITY_CLASS(GLCube)
public:
    GLCube();
    ~GLCube() override = default;
    void create() override {}
    void draw() override;

    void setEdgeLength(double l) { _fEdge = l; }
    double getEdgeLength() const { return _fEdge; }

    static void setDefaultEdgeLength(double l) { _fDefaultEdgeLength = l; }
    static double getDefaultEdgeLength() { return _fDefaultEdgeLength; }

protected:
    GLCube& operator=(const GLCube& other);

private:
    double _fEdge;
    static double _fDefaultEdgeLength;
};
