/*
 * Draws a rectangle in the plane of two directions u and v, plain, as an outline or covered with a
 * grey-level image. setTexture() allocates a texture for an image size, and updateTexture() then
 * converts images of that size through a palette and uploads them. Both go through _pPixels, the
 * tightly packed copy that uploadPixels() sends to the bound texture. Position, extents and
 * directions are read at each draw, so changing them does not touch the texture. The texture calls
 * need a current GL context.
 */
#include "ui/components/lumiscene/GLRectangle.h"

#include <GL/gl.h>
#include "platform/gl/Wgl.h"
#include <log4cplus/logger.h>

#include <algorithm>
#include <cstring>
#include <sstream>

#include "platform/pixops/IImage.h"
#include "platform/timekeep/WinChrono.h"
#include "ui/components/lumiscene/LumisceneError.h"
#include "ui/components/lumiscene/ShapeSupport.h"

using namespace lumiscene;

GLEntityRuntimeClass GLRectangle::classGLRectangle = {&GLRectangle::createEntity,
                                                      &GLRectangle::copyEntity};
double GLRectangle::_fDefaultEdgeLength = 6.0;

namespace {

// Passed to forcedLog as the source line of the timing message, so it does not follow edits to
// this file.
constexpr int kPaletteLogLine = 158;

// Returns the smallest power of two that holds the side, and at least 64: 0 gives 64, 65 gives
// 128, 640 gives 1024. A negative side counts as 0.
unsigned int textureSide(int imageSide)
{
    unsigned int side = 64;
    while (side < static_cast<unsigned int>(std::max(imageSide, 0))) side *= 2;
    return side;
}

}  // namespace

GLEntity* GLRectangle::createEntity()
{
    return new GLRectangle;
}

// Takes over geometry and display list but not the texture, which its owner deletes in its
// destructor; a shared texture name would be deleted twice. The copy needs its own setTexture().
// Colour, name and polygon mode keep their initial values.
GLEntity* GLRectangle::copyEntity(const GLEntity& source)
{
    const auto& s = static_cast<const GLRectangle&>(source);
    auto* copy = new GLRectangle;
    copy->copyDisplayList(s);
    copy->_fXEdgeLength = s._fXEdgeLength;
    copy->_fYEdgeLength = s._fYEdgeLength;
    copy->_fXMin = s._fXMin, copy->_fXMax = s._fXMax;
    copy->_fYMin = s._fYMin, copy->_fYMax = s._fYMax;
    setVec(copy->_pos, s._pos[0], s._pos[1], s._pos[2]);
    setVec(copy->_u, s._u[0], s._u[1], s._u[2]);
    setVec(copy->_v, s._v[0], s._v[1], s._v[2]);
    return copy;
}

GLRectangle::GLRectangle()
    : _fXEdgeLength(_fDefaultEdgeLength),
      _fYEdgeLength(_fDefaultEdgeLength),
      _fXMin(-_fDefaultEdgeLength / 2),
      _fXMax(_fDefaultEdgeLength / 2),
      _fYMin(-_fDefaultEdgeLength / 2),
      _fYMax(_fDefaultEdgeLength / 2),
      _pPalette(new unsigned char[256])
{
    // A steep ramp: 0 stays 0, 1 becomes 50, 5 becomes 250, and from 6 on every value is 255.
    for (int i = 0; i < 256; ++i) _pPalette[i] = static_cast<unsigned char>(std::min(50 * i, 255));
}

GLRectangle::~GLRectangle()
{
    // The texture goes with the rectangle when a context is there to own it.
    if (_bTextureValid && win::wglGetCurrentContext()) glDeleteTextures(1, &_nTexture);
}

void GLRectangle::setXEdgeLength(double length)
{
    _fXEdgeLength = length;
    // The range is centred again, which discards limits given to setXes(): a length of 8 gives -4
    // to 4.
    _fXMin = -length / 2, _fXMax = length / 2;
}

// Limits need not be symmetric or ascending; a reversed pair mirrors the rectangle, and draw()
// adapts its corner order. The stored edge length is left alone, as drawing uses only the limits.
void GLRectangle::setXes(double xmin, double xmax)
{
    _fXMin = xmin, _fXMax = xmax;
}

void GLRectangle::getXes(double& xmin, double& xmax) const
{
    xmin = _fXMin, xmax = _fXMax;
}

void GLRectangle::setYEdgeLength(double length)
{
    _fYEdgeLength = length;
    _fYMin = -length / 2, _fYMax = length / 2;
}

void GLRectangle::setYes(double ymin, double ymax)
{
    _fYMin = ymin, _fYMax = ymax;
}

void GLRectangle::getYes(double& ymin, double& ymax) const
{
    ymin = _fYMin, ymax = _fYMax;
}

void GLRectangle::setPos(double x, double y, double z)
{
    setVec(_pos, x, y, z);
}

void GLRectangle::getPos(double& x, double& y, double& z) const
{
    x = _pos[0], y = _pos[1], z = _pos[2];
}

void GLRectangle::setDir1(double x, double y, double z)
{
    setUnit(_u, x, y, z);
    updateDir2();
}

void GLRectangle::setDir2(double x, double y, double z)
{
    setUnit(_v, x, y, z);
    updateDir2();
}

void GLRectangle::getDir1(double& x, double& y, double& z) const
{
    x = _u[0], y = _u[1], z = _u[2];
}

void GLRectangle::getDir2(double& x, double& y, double& z) const
{
    x = _v[0], y = _v[1], z = _v[2];
}

// Makes v perpendicular to u within their common plane, by n = u × v and then v = n × u. For u =
// (1, 0, 0) and v = (0.6, 0.8, 0), n is (0, 0, 0.8) and v becomes (0, 0.8, 0). The result is not
// brought back to unit length, and parallel directions give a zero v.
void GLRectangle::updateDir2()
{
    double n[3];
    crossVec(_u, _v, n);
    crossVec(n, _u, _v);
}

void GLRectangle::getTextureSize(unsigned int& width, unsigned int& height) const
{
    width = _nTextureWidth, height = _nTextureHeight;
}

// Uses only the size of the image. Until updateTexture() brings real pixels, the texture shows a
// gradient.
void GLRectangle::setTexture(const IImage& image)
{
    if (_bTextureValid) glDeleteTextures(1, &_nTexture);
    _nImageWidth = static_cast<unsigned int>(std::max(image.getWidth(), 0));
    _nImageHeight = static_cast<unsigned int>(std::max(image.getHeight(), 0));
    _nTextureWidth = textureSide(image.getWidth());
    _nTextureHeight = textureSide(image.getHeight());
    glGenTextures(1, &_nTexture);
    glBindTexture(GL_TEXTURE_2D, _nTexture);
    // The null pointer only reserves storage. Texels outside the image area stay undefined, and
    // draw() limits its texture coordinates to leave them out.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE8, static_cast<GLsizei>(_nTextureWidth),
                 static_cast<GLsizei>(_nTextureHeight), 0, GL_LUMINANCE, GL_UNSIGNED_BYTE, nullptr);
    // The default minifying filter expects mipmaps; as only level 0 exists, the texture would be
    // incomplete without this.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    _bTextureValid = true;
    const std::size_t n = std::size_t(_nImageWidth) * _nImageHeight;
    _pPixels.reset(new unsigned char[std::max<std::size_t>(n, 1)]);
    // Fades from white to black over the first half and stays black after it. With n = 100, pixel
    // 0 is 255, pixel 25 is 127, pixel 49 is 5, and from 50 on all are 0.
    for (std::size_t i = 0; i < n; ++i)
        _pPixels[i] = i < n / 2 ? static_cast<unsigned char>(255 - 510.0 * double(i) / double(n)) : 0;
    uploadPixels();
}

void GLRectangle::updateTexture(const IImage& image)
{
    // Only an image of the size the texture was made for.
    if (!_bTextureValid || image.getWidth() != static_cast<int>(_nImageWidth) ||
        image.getHeight() != static_cast<int>(_nImageHeight) || !image.getData())
        return;
    WinChrono chrono;
    // Sizes and palette in locals: byte stores may alias the members, which
    // would be read again for every pixel.
    unsigned char palette[256];
    std::memcpy(palette, _pPalette.get(), sizeof palette);
    const unsigned int width = _nImageWidth, height = _nImageHeight;
    unsigned char* const pixels = _pPixels.get();
    for (unsigned int y = 0; y < height; ++y) {
        const unsigned char* src = image.row<unsigned char>(static_cast<int>(y));
        // Destination rows follow each other without padding, while source rows are fetched
        // through row(), so the image may have its own row spacing.
        unsigned char* dst = pixels + std::size_t(y) * width;
        for (unsigned int x = 0; x < width; ++x) dst[x] = palette[src[x]];
    }
    // Logged before the upload, so the time covers the palette conversion alone.
    if (g_lumisceneLogger.isEnabledFor(log4cplus::INFO_LOG_LEVEL)) {
        std::ostringstream text;
        text << "Palette conversion time (ms) " << chrono.elapsed();
        g_lumisceneLogger.forcedLog(log4cplus::INFO_LOG_LEVEL, text.str(), "GLRectangle", kPaletteLogLine);
    }
    // uploadPixels() writes to whatever texture is bound, so the bind has to come first.
    glBindTexture(GL_TEXTURE_2D, _nTexture);
    uploadPixels();
}

void GLRectangle::uploadPixels() const
{
    if (!_nImageWidth || !_nImageHeight) return;
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    // Rows in _pPixels have no padding. With an alignment of 4, a width of 5 would be read as 8
    // bytes per row and the image would shear. The earlier value is put back for other uploads.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, static_cast<GLsizei>(_nImageWidth),
                    static_cast<GLsizei>(_nImageHeight), GL_LUMINANCE, GL_UNSIGNED_BYTE, _pPixels.get());
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
}

// Emits one vertex and so belongs between glBegin and glEnd. Each flag picks the minimum (0) or
// maximum (1) limit; with limits of -3 and 3, corner(1, 0) is 3u - 3v, relative to the position
// set by the matrix.
void GLRectangle::corner(int xi, int yi) const
{
    const double x = xi ? _fXMax : _fXMin, y = yi ? _fYMax : _fYMin;
    glVertex3d(x * _u[0] + y * _v[0], x * _u[1] + y * _v[1], x * _u[2] + y * _v[2]);
}

void GLRectangle::draw()
{
    if (!_bVisible) return;
    glLoadName(static_cast<GLuint>(_nName));
    glPushMatrix();
    glTranslated(_pos[0], _pos[1], _pos[2]);
    const bool blend = beginColour(_red, _green, _blue, _alpha);
    double n[3];
    crossVec(_u, _v, n);
    if (_polygonMode == FILLED) {
        if (_bTextureValid) {
            glEnable(GL_TEXTURE_2D);
            glBindTexture(GL_TEXTURE_2D, _nTexture);
            // The texel replaces the colour of the rectangle. A luminance texture carries no
            // alpha, so the incoming alpha still counts for blending.
            glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
            // Only part of the texture holds the image: 640 × 480 in 1024 × 512 gives s = 0.625
            // and t = 0.9375.
            const double s = double(_nImageWidth) / _nTextureWidth;
            const double t = double(_nImageHeight) / _nTextureHeight;
            glBegin(GL_QUADS);
            // The product is negative when exactly one range is reversed, which turns the winding
            // round. Swapping the corner order keeps the quad counterclockwise as seen from the -n
            // side. Texture coordinates stay tied to their corners, so the image is mirrored with
            // the range.
            if ((_fXMax - _fXMin) * (_fYMax - _fYMin) < 0) {
                glTexCoord2d(0, 0), corner(0, 0);
                glTexCoord2d(s, 0), corner(1, 0);
                glTexCoord2d(s, t), corner(1, 1);
                glTexCoord2d(0, t), corner(0, 1);
            } else {
                glTexCoord2d(0, 0), corner(0, 0);
                glTexCoord2d(0, t), corner(0, 1);
                glTexCoord2d(s, t), corner(1, 1);
                glTexCoord2d(s, 0), corner(1, 0);
            }
            glEnd();
            // Texturing must not stay on, or shapes drawn next would be textured too.
            glDisable(GL_TEXTURE_2D);
        } else {
            glBegin(GL_QUADS);
            glNormal3d(-n[0], -n[1], -n[2]);
            corner(0, 0), corner(1, 0), corner(1, 1), corner(0, 1);
            glEnd();
        }
    } else {
        // Without lighting the outline shows in its plain colour. Both switches are on again
        // afterwards, whatever their state before.
        glDisable(GL_LIGHTING);
        glDisable(GL_LIGHT0);
        glBegin(GL_LINE_LOOP);
        glNormal3d(_v[0] - _u[0] - n[0], _v[1] - _u[1] - n[1], _v[2] - _u[2] - n[2]);
        corner(0, 0);
        glNormal3d(_v[0] + _u[0] - n[0], _v[1] + _u[1] - n[1], _v[2] + _u[2] - n[2]);
        corner(1, 0);
        glNormal3d(_u[0] - _v[0] - n[0], _u[1] - _v[1] - n[1], _u[2] - _v[2] - n[2]);
        corner(1, 1);
        glNormal3d(-_u[0] - _v[0] - n[0], -_u[1] - _v[1] - n[1], -_u[2] - _v[2] - n[2]);
        corner(0, 1);
        glEnd();
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
    }
    if (blend) glDisable(GL_BLEND);
    glPopMatrix();
}
