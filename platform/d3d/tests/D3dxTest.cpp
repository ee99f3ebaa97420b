/*
 * Checks the D3DX matrix helpers against matrices worked out by hand, element by element. Expected
 * values are listed row by row for row vectors, so a translation sits in the fourth row. Besides
 * the numbers, the tests pin the returned output pointer, an output that aliases an input, and a
 * degenerate view that must stay finite.
 */
#include <cmath>

#include "platform/d3d/D3dx9.h"

namespace {

// Walks the matrix row by row: i = 12 reads m[3][0] and is reported as _41, since the D3DX element
// names count from one.
void expectMatrix(const D3DXMATRIX& got, const float (&expected)[16], const char* what)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(got.m[i / 4][i % 4], expected[i], 1e-6f)
            << what << ": _" << i / 4 + 1 << i % 4 + 1;
}

TEST(D3dxMatrixTest, IdentityTranslationAndProducts)
{
    // No element starts at its identity value, so one left unwritten would show.
    D3DXMATRIX m(2, 3, 4, 5, 6, 7, 8, 9, 1, 2, 3, 4, 5, 6, 7, 8);
    EXPECT_EQ(D3DXMatrixIdentity(&m), &m);
    expectMatrix(m, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, "identity");

    D3DXMATRIX t;
    EXPECT_EQ(D3DXMatrixTranslation(&t, 1, 2, 3), &t);
    expectMatrix(t, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1}, "translation");

    // Row vectors: in s * t the scale applies first.
    const D3DXMATRIX s(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1);
    // Scaling first leaves t's offset at 1; translating first scales it to 1 * 2 = 2.
    EXPECT_EQ((s * t)._41, 1.0f);
    EXPECT_EQ((t * s)._41, 2.0f);
    D3DXMATRIX u;
    D3DXMatrixTranslation(&u, 4, 5, 6);
    D3DXMATRIX sum = t;
    D3DXMatrixMultiply(&sum, &sum, &u);  // output aliases an input
    expectMatrix(sum, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 7, 9, 1}, "aliased product");
    EXPECT_TRUE(sum == t * u);
    EXPECT_TRUE(sum != t);
}

TEST(D3dxMatrixTest, LookAtLeftHanded)
{
    struct Case {
        const char* what;
        D3DXVECTOR3 eye, at, up;
        float expected[16];
    };
    // The fourth row holds minus the dot product of each axis with the eye. In the general case:
    // -(-0.8 * 1 + 0.6 * 2) = -0.4, then -3, then -(0.6 * 1 + 0.8 * 2) = -2.2.
    const Case cases[] = {
        {"along +z",
         {0, 0, -10},
         {0, 0, 0},
         {0, 1, 0},
         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 10, 1}},
        // Looking along -x: the view's x axis is world +z.
        {"along -x",
         {3, 0, 0},
         {0, 0, 0},
         {0, 1, 0},
         {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 3, 1}},
        // z = (0.6, 0.8, 0), x = (-0.8, 0.6, 0), y = (0, 0, 1); up need not be unit.
        {"general",
         {1, 2, 3},
         {4, 6, 3},
         {0, 0, 5},
         {-0.8f, 0, 0.6f, 0, 0.6f, 0, 0.8f, 0, 0, 1, 0, 0, -0.4f, -3, -2.2f, 1}},
    };
    for (const Case& c : cases) {
        D3DXMATRIX m;
        EXPECT_EQ(D3DXMatrixLookAtLH(&m, &c.eye, &c.at, &c.up), &m);
        expectMatrix(m, c.expected, c.what);
    }
    // An eye on its target gives zero axes, never NaN.
    D3DXMATRIX m;
    const D3DXVECTOR3 p(1, 1, 1), up(0, 1, 0);
    D3DXMatrixLookAtLH(&m, &p, &p, &up);
    for (int i = 0; i < 16; ++i) EXPECT_TRUE(std::isfinite(m.m[i / 4][i % 4]));
    EXPECT_EQ(m._44, 1.0f);
}

TEST(D3dxMatrixTest, ProjectionsMapNearAndFarToZeroAndOne)
{
    const float pi = std::acos(-1.0f);
    D3DXMATRIX p;
    // 90 degrees: yScale = cot(45) = 1, xScale = 1 / 2; zf / (zf - zn) = 1.1.
    EXPECT_EQ(D3DXMatrixPerspectiveFovLH(&p, pi / 2, 2, 1, 11), &p);
    expectMatrix(p, {0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.1f, 1, 0, 0, -1.1f, 0}, "perspective");
    // 60 degrees: yScale = sqrt(3).
    D3DXMatrixPerspectiveFovLH(&p, pi / 3, 1, 0.1f, 10000);
    EXPECT_NEAR(p._22, std::sqrt(3.0f), 1e-5f);
    EXPECT_NEAR(p._11, std::sqrt(3.0f), 1e-5f);

    D3DXMATRIX o;
    EXPECT_EQ(D3DXMatrixOrthoLH(&o, 4, 2, 1, 5), &o);
    // 2 / 4 = 0.5, 2 / 2 = 1, 1 / (5 - 1) = 0.25 and -1 / (5 - 1) = -0.25.
    expectMatrix(o, {0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0.25f, 0, 0, 0, -0.25f, 1}, "ortho");

    // z / w at the near and far planes.
    auto depth = [](const D3DXMATRIX& m, float z) {
        return (z * m._33 + m._43) / (z * m._34 + m._44);
    };
    D3DXMatrixPerspectiveFovLH(&p, pi / 2, 2, 1, 11);
    EXPECT_NEAR(depth(p, 1), 0, 1e-6);
    // (11 * 1.1 - 1.1) / 11 = 1.
    EXPECT_NEAR(depth(p, 11), 1, 1e-6);
    EXPECT_NEAR(depth(o, 1), 0, 1e-6);
    EXPECT_NEAR(depth(o, 5), 1, 1e-6);
}

}  // namespace
