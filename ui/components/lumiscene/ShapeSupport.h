#pragma once

// Internal helpers of the shape units.

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>

namespace lumiscene {

inline void setVec(double v[3], double x, double y, double z)
{
    v[0] = x, v[1] = y, v[2] = z;
}

inline void setUnit(double v[3], double x, double y, double z)
{
    const double n = std::sqrt(x * x + y * y + z * z);
    if (n > 0) setVec(v, x / n, y / n, z / n);
    else setVec(v, x, y, z);
}

inline void crossVec(const double a[3], const double b[3], double out[3])
{
    const double r[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    setVec(out, r[0], r[1], r[2]);
}

// Turns +Z onto n about the position.
inline void placeAlong(const double pos[3], const double n[3])
{
    glTranslated(pos[0], pos[1], pos[2]);
    const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    constexpr double kDeg = 180.0 / 3.14159265358979323846;
    glRotated(std::atan2(n[1], n[0]) * kDeg, 0, 0, 1);
    if (len > 0) glRotated(std::acos(n[2] / len) * kDeg, 0, 1, 0);
}

// Mesa's selection mode (22.x, llvmpipe and softpipe) crashes when it calls
// display lists of quadrics, so pick passes draw the geometry itself.
inline bool selecting()
{
    GLint mode = GL_RENDER;
    glGetIntegerv(GL_RENDER_MODE, &mode);
    return mode == GL_SELECT;
}

// The shapes' quadric, made on first use.
inline GLUquadric* quadricOf(GLUquadric*& q)
{
    if (!q) {
        q = gluNewQuadric();
        gluQuadricNormals(q, GLU_SMOOTH);
        gluQuadricDrawStyle(q, GLU_FILL);
        gluQuadricOrientation(q, GLU_OUTSIDE);
    }
    return q;
}

// Blending for translucent colours; answers whether it was enabled.
inline bool beginColour(unsigned char r, unsigned char g, unsigned char b, unsigned char a)
{
    const bool blend = a < 255;
    if (blend) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    glColor4ub(r, g, b, a);
    return blend;
}

}  // namespace lumiscene

namespace lumiscene {

// The corner a·hx·u + b·hy·v + c·hz·w of a box.
inline void boxVertex(const double u[3], const double v[3], const double w[3], const double h[3],
                      int a, int b, int c)
{
    glVertex3d(a * h[0] * u[0] + b * h[1] * v[0] + c * h[2] * w[0],
               a * h[0] * u[1] + b * h[1] * v[1] + c * h[2] * w[1],
               a * h[0] * u[2] + b * h[1] * v[2] + c * h[2] * w[2]);
}

// Faces (filled) or edges of a box of half edges h along u, v and u × v.
inline void drawBoxGeometry(const double u[3], const double v[3], const double h[3], bool filled)
{
    double w[3];
    crossVec(u, v, w);
    auto normal = [&](int a, int b, int c) {
        glNormal3d(a * u[0] + b * v[0] + c * w[0], a * u[1] + b * v[1] + c * w[1],
                   a * u[2] + b * v[2] + c * w[2]);
    };
    auto corner = [&](int a, int b, int c) { boxVertex(u, v, w, h, a, b, c); };
    if (filled) {
        static const int faces[6][5][3] = {
            {{0, 0, -1}, {-1, 1, -1}, {1, 1, -1}, {1, -1, -1}, {-1, -1, -1}},
            {{0, 0, 1}, {-1, 1, 1}, {-1, -1, 1}, {1, -1, 1}, {1, 1, 1}},
            {{-1, 0, 0}, {-1, 1, 1}, {-1, 1, -1}, {-1, -1, -1}, {-1, -1, 1}},
            {{1, 0, 0}, {1, 1, 1}, {1, -1, 1}, {1, -1, -1}, {1, 1, -1}},
            {{0, -1, 0}, {1, -1, 1}, {-1, -1, 1}, {-1, -1, -1}, {1, -1, -1}},
            {{0, 1, 0}, {1, 1, 1}, {1, 1, -1}, {-1, 1, -1}, {-1, 1, 1}}};
        glBegin(GL_QUADS);
        for (const auto& f : faces) {
            normal(f[0][0], f[0][1], f[0][2]);
            for (int i = 1; i < 5; ++i) corner(f[i][0], f[i][1], f[i][2]);
        }
        glEnd();
        return;
    }
    glDisable(GL_LIGHTING);
    glDisable(GL_LIGHT0);
    auto vertex = [&](int a, int b, int c) {
        normal(a, b, c);
        corner(a, b, c);
    };
    glBegin(GL_LINE_LOOP);
    vertex(-1, 1, -1), vertex(1, 1, -1), vertex(1, -1, -1), vertex(-1, -1, -1);
    glEnd();
    glBegin(GL_LINE_LOOP);
    vertex(-1, 1, 1), vertex(-1, -1, 1), vertex(1, -1, 1), vertex(1, 1, 1);
    glEnd();
    glBegin(GL_LINES);
    vertex(-1, 1, -1), vertex(-1, 1, 1), vertex(1, 1, -1), vertex(1, 1, 1);
    vertex(1, -1, -1), vertex(1, -1, 1), vertex(-1, -1, -1), vertex(-1, -1, 1);
    glEnd();
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
}

// v becomes its part perpendicular to u, (u × v) × u.
inline void perpendicularPart(const double u[3], double v[3])
{
    double t[3];
    crossVec(u, v, t);
    crossVec(t, u, v);
}

}  // namespace lumiscene
