#include "ui/components/lumiscene/GLString.h"

#include <GL/gl.h>

#include "ui/components/lumiscene/GL3DFont.h"
#include "ui/components/lumiscene/ShapeSupport.h"

GLEntityRuntimeClass GLString::classGLString = {&GLString::createEntity, &GLString::copyEntity};

GLEntity* GLString::createEntity()
{
    return new GLString;
}

GLEntity* GLString::copyEntity(const GLEntity& source)
{
    const auto& s = static_cast<const GLString&>(source);
    auto* copy = new GLString;
    copy->copyDisplayList(s);
    // The copy gets no font until useFont.
    copy->_text = s._text;
    copy->setPos(s._pos[0], s._pos[1], s._pos[2]);
    copy->_fSize = s._fSize;
    copy->_alignment = s._alignment;
    return copy;
}

void GLString::setPos(double x, double y, double z)
{
    _pos[0] = x, _pos[1] = y, _pos[2] = z;
}

void GLString::getPos(double& x, double& y, double& z) const
{
    x = _pos[0], y = _pos[1], z = _pos[2];
}

void GLString::draw()
{
    if (!_font || !_bVisible) return;
    glDisable(GL_LIGHTING);
    if (!_font->isFontCreated()) _font->create();
    glLoadName(static_cast<GLuint>(_nName));
    glColor3ub(_red, _green, _blue);
    glPushMatrix();
    // The position in eye coordinates; the text is drawn there unrotated.
    GLdouble m[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, m);
    const double x = _pos[0], y = _pos[1], z = _pos[2];
    const double ex = m[0] * x + m[4] * y + m[8] * z + m[12];
    const double ey = m[1] * x + m[5] * y + m[9] * z + m[13];
    const double ez = m[2] * x + m[6] * y + m[10] * z + m[14];
    glLoadIdentity();
    double start = ex;
    if (_alignment == CENTER || _alignment == RIGHT) {
        double width = 0;
        for (char c : _text) width += _font->getCharacterWidth(c) * _fSize;
        start = _alignment == CENTER ? ex - width / 2 : ex - width;
    }
    glTranslatef(static_cast<GLfloat>(start), static_cast<GLfloat>(ey), static_cast<GLfloat>(ez + _fSize));
    glScalef(static_cast<GLfloat>(_fSize), static_cast<GLfloat>(_fSize), 0.0f);
    if (lumiscene::selecting()) {
        // Mesa's selection mode crashes on the glyphs' lists (as on those of
        // the quadrics): a pick pass hits the text's line instead, its
        // advances wide and one size unit high from the baseline (em units
        // here).
        double advances = 0;
        for (char c : _text) advances += _font->getCharacterWidth(c);
        if (advances > 0) {
            glBegin(GL_QUADS);
            glVertex2d(0, 0);
            glVertex2d(advances, 0);
            glVertex2d(advances, 1);
            glVertex2d(0, 1);
            glEnd();
        }
    } else {
        glPushAttrib(GL_LIST_BIT);
        glPushAttrib(GL_POLYGON_BIT);
        glListBase(static_cast<GLuint>(_font->getFontListBase()));
        glCallLists(static_cast<GLsizei>(_text.size()), GL_UNSIGNED_BYTE, _text.data());
        glPopAttrib();
        glPopAttrib();
    }
    glPopMatrix();
    glEnable(GL_LIGHTING);
}
