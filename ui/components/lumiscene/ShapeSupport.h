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
