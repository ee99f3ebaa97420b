/*
 * Turns a GDI font into OpenGL display lists, one per character code, and keeps the glyph metrics
 * for measuring text. The face name must be set before create, which reads it along with the
 * device context current at that moment.
 */
#include "ui/components/lumiscene/GL3DFont.h"

#include <GL/gl.h>

#include <cstring>

#include "platform/gl/Wgl.h"

namespace {

constexpr int kGlyphs = 256;

}  // namespace

GL3DFont::GL3DFont()
{
    _logFont.lfWeight = win::FW_NORMAL;
    _logFont.lfCharSet = win::DEFAULT_CHARSET;
    setName("Arial");
}

GL3DFont::~GL3DFont()
{
    // Deleting display lists needs a current context.
    if (isFontCreated() && win::wglGetCurrentContext()) glDeleteLists(static_cast<GLuint>(_nListBase), kGlyphs);
}

void GL3DFont::setName(const std::string& name)
{
    std::memset(_logFont.lfFaceName, 0, sizeof _logFont.lfFaceName);
    // string::copy adds no terminator; the last byte, zeroed above, serves as one.
    name.copy(_logFont.lfFaceName, sizeof _logFont.lfFaceName - 1);
}

void GL3DFont::getName(std::string& name) const
{
    name = _logFont.lfFaceName;
}

bool GL3DFont::create()
{
    if (isFontCreated()) glDeleteLists(static_cast<GLuint>(_nListBase), kGlyphs);
    const win::HDC dc = win::wglGetCurrentDC();
    const win::HFONT font = win::CreateFontIndirect(&_logFont);
    const win::HGDIOBJ previous = win::SelectObject(dc, font);
    _nListBase = static_cast<int>(glGenLists(kGlyphs));
    // Zeroed, so the code no glyph is made for has width 0.
    _pMetrics.reset(new win::GLYPHMETRICSFLOAT[kGlyphs]());
    // Code c gets list base + c, so 'A' (65) is drawn by list base + 65.
    const bool made = win::wglUseFontOutlines(dc, 0, kGlyphs - 1, static_cast<win::DWORD>(_nListBase),
                                              0.0f, 0.2f, win::WGL_FONT_POLYGONS, _pMetrics.get()) != 0;
    // GDI cannot delete a font while it is selected, so the previous object goes back first.
    if (previous) win::SelectObject(dc, previous);
    win::DeleteObject(font);
    return made;
}

double GL3DFont::getCharacterWidth(char c) const
{
    if (!_pMetrics) return 0;
    // Where char is signed, 0xE9 is -23; the cast makes it index 233.
    return _pMetrics[static_cast<unsigned char>(c)].gmfCellIncX;
}
