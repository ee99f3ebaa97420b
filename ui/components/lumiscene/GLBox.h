#pragma once

#include "ui/components/lumiscene/GLOrientedShape.h"

// A box of three edge lengths around a centre, its edges along a first direction u, a
// second v and u × v; drawn filled or as edges.
class GLBox : public GLOrientedShape {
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

    static void setDefaultEdgeLength(double l) { _fDefaultEdgeLength = l; }
    static double getDefaultEdgeLength() { return _fDefaultEdgeLength; }

protected:
    GLBox& operator=(const GLBox& other);

private:
    double _fEdges[3];
    static double _fDefaultEdgeLength;
};
