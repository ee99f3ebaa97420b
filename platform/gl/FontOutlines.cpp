/*
 * Compiles one display list per character from the outlines of the font selected in a device
 * context, as filled polygons or as line loops. wglUseFontOutlines fetches each glyph, and for
 * polygons FaceTessellator fills the front face; with an extrusion it also fills a back face, and
 * sides() closes the gap between them. GLU runs at once on the CPU, so only the OpenGL calls made
 * by its callbacks end up in the list. A context must be current throughout.
 */
#include <GL/gl.h>
#include <GL/glu.h>

#include <array>
#include <cmath>
#include <deque>

#include "platform/gl/Wgl.h"
#include "platform/mfc/Gui.h"
#include "platform/win/LastError.h"

namespace win {

namespace {

using Point = std::array<GLdouble, 3>;

// Tessellates one face of a glyph into the list being compiled.
class FaceTessellator {
public:
    FaceTessellator() : _tess(gluNewTess())
    {
        gluTessCallback(_tess, GLU_TESS_BEGIN, reinterpret_cast<void (*)()>(&glBegin));
        gluTessCallback(_tess, GLU_TESS_VERTEX, reinterpret_cast<void (*)()>(&vertex));
        gluTessCallback(_tess, GLU_TESS_END, reinterpret_cast<void (*)()>(&glEnd));
        // The _DATA form also receives the pointer given to gluTessBeginPolygon, which is how the
        // static combine() reaches this object's points.
        gluTessCallback(_tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<void (*)()>(&combine));
    }
    ~FaceTessellator() { gluDeleteTess(_tess); }
    FaceTessellator(const FaceTessellator&) = delete;
    FaceTessellator& operator=(const FaceTessellator&) = delete;

    void face(const mfc::GlyphOutline& glyph, double z, double normalZ)
    {
        _points.clear();
        gluTessProperty(_tess, GLU_TESS_WINDING_RULE,
                        glyph.oddEvenFill ? GLU_TESS_WINDING_ODD : GLU_TESS_WINDING_NONZERO);
        // The normal also sets the orientation of the triangles, so a back face with -1 is wound
        // to face away from the front. Its reversal only flips the sign of winding numbers, which
        // neither fill rule looks at.
        gluTessNormal(_tess, 0, 0, normalZ);
        glNormal3d(0, 0, normalZ);
        gluTessBeginPolygon(_tess, &_points);
        for (const auto& contour : glyph.contours) {
            gluTessBeginContour(_tess);
            for (const auto& p : contour) {
                _points.push_back({p.first, p.second, z});
                // GLU keeps this pointer until gluTessEndPolygon and hands it back to vertex(). A
                // deque leaves its elements in place on push_back; a vector could move them.
                gluTessVertex(_tess, _points.back().data(), _points.back().data());
            }
            gluTessEndContour(_tess);
        }
        gluTessEndPolygon(_tess);
    }

private:
    static void vertex(GLdouble* p) { glVertex3dv(p); }
    // GLU calls this where contours cross or points coincide. The new vertex needs a position
    // only, so neighbours and weights are ignored, and it is stored with the others to live as
    // long.
    static void combine(GLdouble coords[3], void*[4], GLfloat[4], void** out, void* data)
    {
        auto* points = static_cast<std::deque<Point>*>(data);
        points->push_back({coords[0], coords[1], coords[2]});
        *out = points->back().data();
    }

    GLUtesselator* _tess;
    std::deque<Point> _points;  // stable addresses until the polygon ends
};

// Quads joining the two faces along every contour edge.
void sides(const mfc::GlyphOutline& glyph, double depth)
{
    glBegin(GL_QUADS);
    for (const auto& contour : glyph.contours)
        for (std::size_t i = 0; i < contour.size(); ++i) {
            const auto& a = contour[i];
            // The modulo closes the contour by joining its last point to its first.
            const auto& b = contour[(i + 1) % contour.size()];
            const double dx = b.first - a.first, dy = b.second - a.second;
            const double len = std::sqrt(dx * dx + dy * dy);
            // The normal lies to the right of the direction of travel: from (0,0) to (3,4) it is
            // (0.8,-0.6). Repeated points have length 0 and would divide by zero.
            if (len > 0) glNormal3d(dy / len, -dx / len, 0);
            glVertex3d(a.first, a.second, 0);
            glVertex3d(a.first, a.second, depth);
            glVertex3d(b.first, b.second, depth);
            glVertex3d(b.first, b.second, 0);
        }
    glEnd();
}

}  // namespace

BOOL wglUseFontOutlines(HDC dc, DWORD first, DWORD count, DWORD listBase, float, float extrusion,
                        int format, LPGLYPHMETRICSFLOAT metrics)
{
    if (!GetCurrentObject(dc, OBJ_FONT)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if ((format != WGL_FONT_POLYGONS && format != WGL_FONT_LINES) || !wglGetCurrentContext()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    FaceTessellator tessellator;
    for (DWORD i = 0; i < count; ++i) {
        mfc::GlyphOutline glyph;
        const DWORD code = first + i;
        // Codes above 255 and failed lookups still get a list, built from a default glyph. With
        // first 250 and count 10, codes 256 to 259 take this path.
        if (code > 255 || !mfc::glyphOutline(dc, static_cast<unsigned char>(code), &glyph)) glyph = {};
        glNewList(listBase + i, GL_COMPILE);
        if (format == WGL_FONT_POLYGONS) {
            tessellator.face(glyph, 0, 1);
            if (extrusion != 0) {
                tessellator.face(glyph, -extrusion, -1);
                sides(glyph, -extrusion);
            }
        } else {
            for (const auto& contour : glyph.contours) {
                glBegin(GL_LINE_LOOP);
                for (const auto& p : contour) glVertex3d(p.first, p.second, 0);
                glEnd();
            }
        }
        // Compiled into the list, so that calling the lists in sequence sets the characters side
        // by side.
        glTranslated(glyph.advance, 0, 0);
        glEndList();
        if (metrics) {
            GLYPHMETRICSFLOAT& m = metrics[i];
            m.gmfBlackBoxX = static_cast<float>(glyph.width);
            m.gmfBlackBoxY = static_cast<float>(glyph.height);
            m.gmfptGlyphOrigin.x = static_cast<float>(glyph.left);
            // The origin is the top of the box: bottom -0.2 and height 0.9 give 0.7.
            m.gmfptGlyphOrigin.y = static_cast<float>(glyph.bottom + glyph.height);
            m.gmfCellIncX = static_cast<float>(glyph.advance);
            m.gmfCellIncY = 0;
        }
    }
    return 1;
}

}  // namespace win
