/*
 * Checks the scene view's vector, pose, camera and projection maths without opening a window.
 * Expected values are worked by hand, computed with Eigen or written out as explicit formulas, and
 * the small helpers compare them component by component within a tolerance. Poses keep their
 * translation in the fourth column, while the D3DXMATRIX results keep it in the fourth row, so the
 * camera test also covers the conversion between the two. The last test closes the loop by
 * projecting points on a pixel's ray back to that pixel.
 */
#include <gtest/gtest.h>

#include <Eigen/Geometry>
#include <cmath>
#include <random>
#include <stdexcept>

#include "ui/components/spaceview/Camera.h"
#include "ui/components/spaceview/Projection.h"

using namespace v3ddx;

namespace {

void expectVec(const Vec3D& v, double x, double y, double z, double tol = 1e-12)
{
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
}

void expectIdentity(const Pose& p, double tol = 1e-12)
{
    for (unsigned r = 0; r < 4; ++r)
        for (unsigned c = 0; c < 4; ++c) EXPECT_NEAR(p(r, c), r == c ? 1 : 0, tol) << r << c;
}

// Comparing z with x cross y does two jobs: given unit, perpendicular x and y it makes z unit and
// perpendicular too, and it rejects a mirrored frame, whose z would have the opposite sign.
void expectOrthonormal(const Pose& p)
{
    const Vec3D x = p.xAxis(), y = p.yAxis(), z = p.zAxis();
    EXPECT_NEAR(x.length(), 1, 1e-12);
    EXPECT_NEAR(y.length(), 1, 1e-12);
    EXPECT_NEAR(x.dot(y), 0, 1e-12);
    const Vec3D c = x.cross(y);
    expectVec(z, c.x, c.y, c.z);
}

void expectMatrix(const D3DXMATRIX& got, const float want[4][4], float tol = 1e-5f)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(got.m[r][c], want[r][c], tol) << r << c;
}

}  // namespace

TEST(SpaceViewVec3D, LengthNormalisationAndIndices)
{
    Vec3D v(3, 4, 0);
    EXPECT_DOUBLE_EQ(v.length(), 5);
    v.normalize();
    expectVec(v, 0.6, 0.8, 0);

    // A vector this short counts as null and normalize leaves it exactly as it was, hence the
    // exact comparison. Dividing by a zero length would turn the zero vector below into NaN.
    Vec3D tiny(1e-17, 0, 0);
    tiny.normalize();
    EXPECT_EQ(tiny.x, 1e-17);
    EXPECT_TRUE(tiny.isNull());
    Vec3D zero;
    zero.normalize();
    EXPECT_FALSE(std::isnan(zero.x));

    Vec3D w(1, 2, 3);
    w[2] = 7;
    EXPECT_EQ(w[2], 7);
    try {
        (void)w[3];
        FAIL() << "no throw";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Vec3D::operator[]: invalide index");
    }
    const Vec3D& cw = w;
    EXPECT_THROW((void)cw[17], std::exception);
}

TEST(SpaceViewVec3D, OneNormalPicksItsAuxiliaryAxis)
{
    // Each expected normal is the input crossed with an axis, then normalised. (5,1,1) x (0,1,0) =
    // (-1,0,5), of length sqrt(26); the other two rows use the x axis, as in (1,1,0) x (1,0,0) =
    // (0,0,-1), where the y axis would give +1.
    const double s = std::sqrt(26.0);
    struct Case {
        Vec3D in, want;
    } cases[] = {
        {{0, 0, 5}, {0, 1, 0}},
        {{5, 1, 1}, {-1 / s, 0, 5 / s}},
        {{1, 1, 0}, {0, 0, -1}},
    };
    for (const auto& c : cases) {
        const Vec3D n = c.in.computeOneNormal();
        expectVec(n, c.want.x, c.want.y, c.want.z);
        EXPECT_NEAR(n.dot(c.in), 0, 1e-12);
    }
}

TEST(SpaceViewPose, EulerRoundTripsAgainstEigen)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> any(-M_PI + 1e-3, M_PI - 1e-3);
    // Pitch stays short of a right angle because there yaw and roll turn about the same axis, and
    // the angles could not be recovered uniquely.
    std::uniform_real_distribution<double> pitch(-M_PI / 2 + 1e-3, M_PI / 2 - 1e-3);
    for (int i = 0; i < 200; ++i) {
        const Vec3D e(any(rng), pitch(rng), any(rng));
        Pose p;
        p.fromEuler(e);
        // The vector holds yaw, pitch, roll in x, y, z. Roll about X is applied first and yaw
        // about Z last, so swapping factors changes the matrix.
        const Eigen::Matrix3d r = (Eigen::AngleAxisd(e.x, Eigen::Vector3d::UnitZ()) *
                                   Eigen::AngleAxisd(e.y, Eigen::Vector3d::UnitY()) *
                                   Eigen::AngleAxisd(e.z, Eigen::Vector3d::UnitX()))
                                      .toRotationMatrix();
        for (unsigned a = 0; a < 3; ++a)
            for (unsigned b = 0; b < 3; ++b) ASSERT_NEAR(p(a, b), r(a, b), 1e-12);
        const Vec3D back = p.toEuler();
        expectVec(back, e.x, e.y, e.z, 1e-9);
    }
    Pose id;
    id.fromEuler(Vec3D());
    expectIdentity(id);
}

TEST(SpaceViewPose, EulerAtRightAnglePitchGivesTheMatrixBack)
{
    for (double pitch : {M_PI / 2, -M_PI / 2}) {
        Pose p;
        p(0, 0) = 0;
        p(0, 1) = 0;
        p(0, 2) = pitch > 0 ? 1 : -1;
        p(1, 0) = 0;
        p(1, 1) = 1;
        p(1, 2) = 0;
        p(2, 0) = pitch > 0 ? -1 : 1;
        p(2, 1) = 0;
        p(2, 2) = 0;
        // A roll folded into yaw: rotate about the common axis.
        Pose roll;
        roll.fromEuler(Vec3D(0, pitch, 0.4));
        // cos(M_PI / 2) is about 6e-17 in doubles, not 0. Clearing the entries that carry it puts
        // the matrix exactly on the singular case. Only matrices are compared afterwards, since
        // many yaw and roll pairs give the same one.
        roll(0, 0) = 0;
        roll(1, 0) = 0;
        for (const Pose& m : {p, roll}) {
            Pose back;
            back.fromEuler(m.toEuler());
            for (unsigned a = 0; a < 3; ++a)
                for (unsigned b = 0; b < 3; ++b) EXPECT_NEAR(back(a, b), m(a, b), 1e-12);
        }
    }
}

TEST(SpaceViewPose, FramesAreOrthonormalAndInvertible)
{
    Pose p;
    // The second and third arguments are directions, not points: x is normalised, and y loses its
    // part along x, so (1,1,0) becomes (0,1,0).
    p.fromOxy(Vec3D(1, 2, 3), Vec3D(2, 0, 0), Vec3D(1, 1, 0));
    expectVec(p.xAxis(), 1, 0, 0);
    expectVec(p.yAxis(), 0, 1, 0);
    expectVec(p.org(), 1, 2, 3);

    Pose look(Vec3D(10, -5, 3), Vec3D(0, 1, 2), Vec3D(0, 1, 0));
    expectOrthonormal(look);
    Vec3D towards = Vec3D(0, 1, 2) - Vec3D(10, -5, 3);
    towards.normalize();
    const Vec3D z = look.zAxis();
    expectVec(z, towards.x, towards.y, towards.z);
    // The up argument only settles which way y leans; y itself must stay perpendicular to the view
    // direction.
    EXPECT_GT(look.yAxis().y, 0);

    Pose r;
    r.fromEuler(Vec3D(0.3, -0.2, 0.1));
    r(0, 3) = 4;
    r(1, 3) = -7;
    r(2, 3) = 2;
    expectIdentity(r.inverse() * r);
    expectIdentity(r * r.inverse());
    const Vec3D q = r.multPoint(Vec3D(1, 1, 1));
    const Vec3D back = r.inverse().multPoint(q);
    expectVec(back, 1, 1, 1);
}

TEST(SpaceViewCamera, UpStaysPerpendicularToTheView)
{
    Camera c;
    c.setParams(Vec3D(0, 0, 0), Vec3D(0, 0, 0), Vec3D(0, 1, 0));
    c.setTarget(Vec3D(0, 1, 1));
    const double h = 1 / std::sqrt(2.0);
    // The view runs along (0,h,h). Taking that part out of the up (0,1,0) leaves (0,0.5,-0.5),
    // which normalises to (0,h,-h).
    expectVec(c.getUp(), 0, h, -h);

    Camera same;  // position equals target: no NaN
    same.setTarget(Vec3D());
    EXPECT_FALSE(std::isnan(same.getUp().x) || std::isnan(same.getUp().y));
}

TEST(SpaceViewCamera, ViewMatrixIsLookAtLh)
{
    Camera c;
    c.setParams(Vec3D(10, 20, -30), Vec3D(1, 2, 3), Vec3D(0, 1, 0));
    const D3DXMATRIX m = c.getDxTransfoMatrix();
    Eigen::Vector3d eye(10, 20, -30), at(1, 2, 3), up(0, 1, 0);
    const Eigen::Vector3d z = (at - eye).normalized();
    const Eigen::Vector3d x = up.cross(z).normalized();
    const Eigen::Vector3d y = z.cross(x);
    // Points multiply as row vectors, so the camera axes fill the columns and the eye's offset the
    // last row.
    const float want[4][4] = {
        {float(x.x()), float(y.x()), float(z.x()), 0},
        {float(x.y()), float(y.y()), float(z.y()), 0},
        {float(x.z()), float(y.z()), float(z.z()), 0},
        {float(-x.dot(eye)), float(-y.dot(eye)), float(-z.dot(eye)), 1},
    };
    expectMatrix(m, want, 1e-4f);
    // The pose is the inverse of the view: camera coordinates to scene.
    const Pose p = c.getPose();
    D3DXMATRIX pm;
    p.inverse().toDx(pm);
    for (int r = 0; r < 4; ++r)
        for (int col = 0; col < 4; ++col) EXPECT_NEAR(pm.m[r][col], m.m[r][col], 1e-4);
}

TEST(SpaceViewProjection, MatricesFollowTheirFormulas)
{
    // Orthographic: 2000 high in 800 x 400 shows 4000 x 2000.
    OrthographicProjection ortho;
    // Depth runs from 0 at the near plane to 1 at the far one: z = n gives n/(f-n) + n/(n-f) = 0,
    // and z = f gives (f-n)/(f-n) = 1.
    const float n = 0.1f, f = 10000;
    const float o[4][4] = {{2 / 4000.f, 0, 0, 0}, {0, 2 / 2000.f, 0, 0},
                           {0, 0, 1 / (f - n), 0}, {0, 0, n / (n - f), 1}};
    expectMatrix(ortho.getDxTransfoMatrix(800, 400), o, 1e-7f);

    // The odd viewport size must not matter here: the view stays 2000 x 2000 whatever the window's
    // shape.
    OrthographicRatioNotKeptProjection fixed(2000, 2000, n, f);
    const float o2[4][4] = {{2 / 2000.f, 0, 0, 0}, {0, 2 / 2000.f, 0, 0},
                            {0, 0, 1 / (f - n), 0}, {0, 0, n / (n - f), 1}};
    expectMatrix(fixed.getDxTransfoMatrix(123, 777), o2, 1e-7f);

    PerspectiveProjection persp;
    const double ys = 1 / std::tan(0.5236 / 2), xs = ys / (640.0 / 480.0);
    const float pm[4][4] = {{float(xs), 0, 0, 0}, {0, float(ys), 0, 0},
                            {0, 0, f / (f - n), 1}, {0, 0, -n * f / (f - n), 0}};
    expectMatrix(persp.getDxTransfoMatrix(640, 480), pm, 2e-4f);
    persp.setFieldOfViewY(60);
    EXPECT_NE(persp.getDxTransfoMatrix(640, 480).m[1][1], float(ys));
}

// The camera-frame ray of a pixel passes through the points that project to
// the pixel's centre, which the device samples at screen point (x, y).
TEST(SpaceViewProjection, RaysMeetTheProjectedPixelCentres)
{
    const double W = 64, H = 48;
    PerspectiveProjection persp(40, 1, 1000);
    OrthographicProjection ortho(100, 1, 1000);
    OrthographicRatioNotKeptProjection stretched(300, 100, 1, 1000);
    Projection* all[] = {&persp, &ortho, &stretched};
    for (Projection* p : all) {
        const D3DXMATRIX m = p->getDxTransfoMatrix(W, H);
        for (auto px : {std::pair<int, int>{0, 0}, {63, 47}, {10, 30}}) {
            Vec3D org, dir;
            p->toRay(px.first, px.second, W, H, org, dir);
            EXPECT_GT(dir.z, 0);
            // Two depths pin down both origin and direction; a single one could match by chance
            // with a wrong slope.
            for (double t : {5.0, 50.0}) {
                const Vec3D q = org + t * dir;
                const double cx = q.x * m._11 + q.z * m._31 + m._41;
                const double cy = q.y * m._22 + q.z * m._32 + m._42;
                // For the perspective matrix w equals the depth q.z, for the orthographic ones it
                // is 1, so the same division serves all three.
                const double w = q.z * m._34 + m._44;
                // Undoes the viewport mapping, with y flipped as rows count downwards. No half
                // pixel is added: pixel 63 of 64 sits at 2 * 63 / 64 - 1 = 0.96875, and pixel 0
                // exactly at -1.
                EXPECT_NEAR((cx / w + 1) * W / 2, px.first, 1e-3);
                EXPECT_NEAR((1 - cy / w) * H / 2, px.second, 1e-3);
            }
        }
    }
}
