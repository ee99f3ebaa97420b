/*
 * Implements a box entity that stores three edge lengths and leaves orientation and drawing to
 * GLOrientedShape.
 */
#include "ui/components/lumiscene/GLBox.h"

GLEntityRuntimeClass GLBox::classGLBox = {&GLBox::createEntity, &GLBox::copyEntity};
double GLBox::_fDefaultEdgeLength = 6.0;

GLEntity* GLBox::createEntity()
{
    return new GLBox;
}

GLEntity* GLBox::copyEntity(const GLEntity& source)
{
    auto* copy = new GLBox;
    *copy = static_cast<const GLBox&>(source);
    return copy;
}

// The default is read once here, so changing it later leaves existing boxes alone.
GLBox::GLBox() : _fEdges{_fDefaultEdgeLength, _fDefaultEdgeLength, _fDefaultEdgeLength} {}

GLBox& GLBox::operator=(const GLBox& other)
{
    GLOrientedShape::operator=(other);
    for (int i = 0; i < 3; ++i) _fEdges[i] = other._fEdges[i];
    return *this;
}

void GLBox::draw()
{
    // drawBox takes half lengths, measured from the centre.
    const double h[3] = {_fEdges[0] / 2, _fEdges[1] / 2, _fEdges[2] / 2};
    drawBox(h, false);
}
