/*
 * Implements a cube entity with a single edge length, drawn by the box routine inherited from
 * GLOrientedShape.
 */
#include "ui/components/lumiscene/GLCube.h"

GLEntityRuntimeClass GLCube::classGLCube = {&GLCube::createEntity, &GLCube::copyEntity};
double GLCube::_fDefaultEdgeLength = 6.0;

GLEntity* GLCube::createEntity()
{
    return new GLCube;
}

GLEntity* GLCube::copyEntity(const GLEntity& source)
{
    auto* copy = new GLCube;
    *copy = static_cast<const GLCube&>(source);
    return copy;
}

GLCube::GLCube() : _fEdge(_fDefaultEdgeLength) {}

GLCube& GLCube::operator=(const GLCube& other)
{
    GLOrientedShape::operator=(other);
    _fEdge = other._fEdge;
    return *this;
}

void GLCube::draw()
{
    // Half the edge on each side of the centre: the default 6 gives 3 in all directions.
    const double h[3] = {_fEdge / 2, _fEdge / 2, _fEdge / 2};
    // Cubes are always opaque.
    drawBox(h, true);
}
