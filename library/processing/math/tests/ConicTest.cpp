/*
 * Checks conversions between two descriptions of an ellipse, its split into translation, rotation
 * and scaling matrices, and the cross ratio of four points. The Cartesian form holds centre, angle
 * and two semi-axes; the quadratic form holds five coefficients with that of x^2 fixed at 1.
 * Random ellipses are converted, sampled as points and put back into the equation, so the
 * conversions are not only tested against each other. Error cases also check that outputs keep
 * their previous contents, and a log appender records the debug trace.
 */
#include <gtest/gtest.h>
#include <log4cplus/appender.h>
#include <log4cplus/logger.h>
#include <log4cplus/spi/loggingevent.h>

#include <cmath>
#include <string>
#include <vector>

#include "library/processing/math/Conic.h"
#include "library/processing/math/CrossRatio.h"
#include "library/processing/math/tests/GeometryTestSupport.h"

using geomtest::Draw;
using geomtest::kPi;
using geomtest::mat;
using geomtest::maxAbsDiff;
using geomtest::raisesMathError;
using geomtest::vec;

namespace {

// Zero on the curve. Note the order of the coefficients: q[0] goes with y^2 and q[1] with xy,
// followed by x, y and the constant.
double conicValue(const Vector& q, double x, double y)
{
    return x * x + q[1] * x * y + q[0] * y * y + q[2] * x + q[3] * y + q[4];
}

Vector toQuad(const Vector& cart)
{
    Vector q(5);
    ellipticCartToQuadParams(cart, q);
    return q;
}

Vector toCart(const Vector& quad)
{
    Vector c(5);
    ellipticQuadToCartParams(quad, c);
    return c;
}

// Collects the messages of the "Math" logger.
class Collector : public log4cplus::Appender {
public:
    // log4cplus expects this call in the most derived destructor: it closes the appender through
    // virtual functions, and the overrides here are gone once the base destructor runs.
    ~Collector() override { destructorImpl(); }
    void close() override {}
    std::vector<std::string> messages;

protected:
    void append(const log4cplus::spi::InternalLoggingEvent& event) override
    {
        messages.push_back(event.getMessage());
    }
};

}  // namespace

TEST(ConicTest, CartesianQuadraticRoundTrip)
{
    const Vector expected = vec({1, 2, 0.3, 3, 1});
    EXPECT_LT(maxAbsDiff(toCart(toQuad(expected)), expected), 1e-14);
    // Swapping the two lengths gives the same quadratic form: the angle belongs to the longer
    // semi-axis whichever position it is given in.
    EXPECT_LT(maxAbsDiff(toQuad(vec({1, 2, 0.3, 1, 3})), toQuad(expected)), 1e-15);
    Draw draw(41);
    for (int k = 0; k < 50; ++k) {
        const double a = draw(0.5, 5), b = draw(0.5, 5);
        // The angle stays within half a turn, between -pi/2 and pi/2. An ellipse repeats after
        // half a turn, so the way back could not recover an angle outside that range.
        const Vector cart = vec({draw(-5, 5), draw(-5, 5), draw(-1.5, 1.5), a, b});
        const Vector q = toQuad(cart);
        // Points of the ellipse drawn from its parametric form satisfy the
        // quadratic equation.
        const double M = std::fmax(a, b), m = std::fmin(a, b), c = std::cos(cart[2]),
                     s = std::sin(cart[2]);
        for (double phi = 0; phi < 6; phi += 0.7) {
            // (u, v) lies on the ellipse in its own axes, with the longer one along u; the next
            // line turns it by the angle and moves it to the centre.
            const double u = M * std::cos(phi), v = m * std::sin(phi);
            EXPECT_NEAR(0.0, conicValue(q, cart[0] + c * u - s * v, cart[1] + s * u + c * v),
                        1e-11);
        }
        const Vector back = toCart(q);
        // Compared with M and m rather than a and b, because the way back returns the longer
        // semi-axis first.
        EXPECT_LT(maxAbsDiff(back, vec({cart[0], cart[1], cart[2], M, m})), 1e-9) << k;
    }
}

TEST(ConicTest, ConversionEdgeCases)
{
    // Axis-aligned ellipses and circles have q1 = 0 and no way back.
    EXPECT_EQ(0.0, toQuad(vec({1, 2, 0, 3, 1}))[1]);
    EXPECT_EQ(0.0, toQuad(vec({1, 2, 0.4, 2, 2}))[1]);
    EXPECT_TRUE(raisesMathError(
        [] {
            toCart(toQuad(vec({1, 2, 0, 3, 1})));
        },
        "quadParams[1] must not be 0"));
    // A conic that is a single point.
    EXPECT_EQ(vec({0, 0, 0, 0, 0}), toCart(vec({1, 1, 0, 0, 0})));
    // A hyperbola.
    EXPECT_TRUE(raisesMathError(
        [] {
            // For x^2 + xy - y^2 = 1 the discriminant q1^2 - 4 * q0 is 1 + 4 = 5, positive, so the
            // curve is not an ellipse.
            toCart(vec({-1, 1, 0, 0, -1}));
        },
        "Wrong quadParams (D2<=0), check fonction definition"));
    EXPECT_TRUE(raisesMathError(
        [] {
            toQuad(vec({0, 0, 0, 0, 0}));
        },
        "Wrong quadParams (Q=0), check fonction definition"));
    EXPECT_TRUE(raisesMathError(
        [] {
            toQuad(vec({0, 0, 0, 1}));
        },
        "Wrong size of cartParams, must be 5"));
    EXPECT_TRUE(raisesMathError([] { toCart(Vector(6)); }, "Wrong size of quadParams, must be 5"));

    // A wrongly sized output is resized.
    Vector out;
    ellipticCartToQuadParams(vec({1, 2, 0.3, 3, 1}), out);
    EXPECT_EQ(5, out.getSize());
    Vector cart(2);
    ellipticQuadToCartParams(out, cart);
    EXPECT_LT(maxAbsDiff(cart, vec({1, 2, 0.3, 3, 1})), 1e-14);
}

TEST(ConicTest, DecompositionOfUnitCircle)
{
    // The outputs start with unsuitable sizes to show that the call resizes them to 3 x 3.
    Matrix T(1, 1), R, S(5, 5);
    // x^2 + y^2 - 6x - 8y + 24 = 0 is (x - 3)^2 + (y - 4)^2 = 1: radius 1 around (3, 4). Only the
    // size of R is checked afterwards, since any rotation suits a circle.
    ellipseDecomposition(vec({1, 0, -6, -8, 24}), T, R, S);
    EXPECT_LT(maxAbsDiff(T, mat(3, 3, {1, 0, 3, 0, 1, 4, 0, 0, 1})), 1e-14);
    EXPECT_LT(maxAbsDiff(S, Matrix(3, 3, Matrix::IDENTITY)), 1e-14);
    EXPECT_EQ(3, R.getRow());
    EXPECT_EQ(3, R.getCol());
}

TEST(ConicTest, DecompositionMapsUnitCircleOntoEllipse)
{
    Draw draw(42);
    for (int k = 0; k < 20; ++k) {
        const Vector cart =
            vec({draw(-5, 5), draw(-5, 5), draw(-1.5, 1.5), draw(0.5, 5), draw(0.5, 5)});
        const Vector q = toQuad(cart);
        Matrix T, R, S;
        ellipseDecomposition(q, T, R, S);
        // Read from right to left: scale the unit circle, turn it, then move it. Another order
        // would also turn or scale the centre.
        const Matrix TRS = T * R * S;
        for (double phi = 0; phi < 6; phi += 0.5) {
            const Vector h = TRS * vec({std::cos(phi), std::sin(phi), 1});
            EXPECT_NEAR(0.0, conicValue(q, h[0] / h[2], h[1] / h[2]), 1e-10);
        }
        // The last column of the translation is the centre in homogeneous form.
        EXPECT_LT(maxAbsDiff(T.getColVector(2), vec({cart[0], cart[1], 1})), 1e-10);
        // R is orthogonal with the eigenvectors as columns.
        EXPECT_LT(maxAbsDiff(R * R.transpose(), Matrix(3, 3, Matrix::IDENTITY)), 1e-14);
        // The semi-axes, smaller eigenvalue (major axis) first.
        EXPECT_NEAR(std::fmax(cart[3], cart[4]), S[0][0], 1e-10);
        EXPECT_NEAR(std::fmin(cart[3], cart[4]), S[1][1], 1e-10);
    }
}

TEST(ConicTest, DecompositionErrorsLeaveOutputs)
{
    Matrix T(2, 2, Matrix::IDENTITY), R, S;
    EXPECT_TRUE(raisesMathError(
        [&] {
            // x^2 + 2xy + y^2 = 1 is the pair of parallel lines x + y = 1 and x + y = -1, with
            // discriminant 4 - 4 = 0. T starts as a 2 x 2 identity so that an early write to it
            // would be noticed.
            ellipseDecomposition(vec({1, 2, 0, 0, -1}), T, R, S);
        },
        "Can't processed : wrong ellipse parameters"));
    EXPECT_TRUE(raisesMathError([&] { ellipseDecomposition(Vector(4), T, R, S); },
                                "Wrong size of ellipse parameters, must be 5"));
    EXPECT_EQ(Matrix(2, 2, Matrix::IDENTITY), T);
    EXPECT_EQ(0, R.getRow());
}

TEST(ConicTest, DecompositionTracesAtDebugLevel)
{
    log4cplus::Logger logger = log4cplus::Logger::getInstance("Math");
    // Loggers are shared by name across the process, so the level is saved here and restored at
    // the end, and the appender is removed.
    const log4cplus::LogLevel before = logger.getLogLevel();
    log4cplus::SharedAppenderPtr appender(new Collector);
    // The shared pointer owns the collector; this raw pointer is valid as long as appender is in
    // scope.
    auto* collector = static_cast<Collector*>(appender.get());
    logger.addAppender(appender);
    logger.setLogLevel(log4cplus::DEBUG_LOG_LEVEL);
    Matrix T, R, S;
    ellipseDecomposition(vec({1, 0, -6, -8, 24}), T, R, S);
    // The second call runs at INFO and must add nothing, so the total stays at the six messages of
    // the first.
    logger.setLogLevel(log4cplus::INFO_LOG_LEVEL);
    ellipseDecomposition(vec({1, 0, -6, -8, 24}), T, R, S);
    logger.removeAppender(appender);
    logger.setLogLevel(before);

    ASSERT_EQ(6u, collector->messages.size());
    // A position of 0 means that the message starts with this text; whatever follows is not
    // checked.
    EXPECT_EQ(0u, collector->messages[0].find("Row(2) x Col(2)"));
    EXPECT_EQ(0u, collector->messages[1].find("Row(2)\n"));
    EXPECT_EQ(0u, collector->messages[2].find("Row(2)\n3.000000  4.000000"));
    EXPECT_EQ(0u, collector->messages[3].find("Translation matrix \nRow(3) x Col(3)"));
    EXPECT_EQ(0u, collector->messages[4].find("Rotation matrix \nRow(3) x Col(3)"));
    EXPECT_EQ(0u, collector->messages[5].find("Scaling matrix \nRow(3) x Col(3)"));
}

TEST(CrossRatioTest, ClosedForms)
{
    // With a, b, c, d at 0, 1, 3, 2 the result is (AD * BC) / (AB * CD) = (2 * 2) / (1 * 1) = 4.
    EXPECT_DOUBLE_EQ(4.0, crossRatioFromPoint(vec({0, 0}), vec({1, 0}), vec({3, 0}), vec({2, 0})));
    // Only (x, y) is used; distances are unsigned.
    EXPECT_DOUBLE_EQ(
        4.0, crossRatioFromPoint(vec({0, 0, 1}), vec({0, -1, 1}), vec({0, -3}), vec({0, -2, 1})));
    Vector d(2);
    // Solves the same formula for d: at 1.5 it gives (1.5 * 2) / (1 * 1.5) = 2. If d has three
    // entries, the last is set to 1, whatever it held before.
    pointFromCrossRatio(2, vec({0, 0}), vec({1, 0}), vec({3, 0}), d);
    EXPECT_EQ(vec({1.5, 0}), d);
    EXPECT_DOUBLE_EQ(2.0, crossRatioFromPoint(vec({0, 0}), vec({1, 0}), vec({3, 0}), d));
    Vector d3 = vec({0, 0, 7});
    pointFromCrossRatio(2, vec({0, 0}), vec({1, 0}), vec({3, 0}), d3);
    EXPECT_EQ(vec({1.5, 0, 1}), d3);
}

TEST(CrossRatioTest, PointFromRatioRoundTripOnALine)
{
    Draw draw(43);
    for (int k = 0; k < 30; ++k) {
        const Vector o = vec({draw(-5, 5), draw(-5, 5)});
        Vector u = vec({draw(-1, 1), draw(-1, 1)});
        u /= u.length();
        // The distance ranges keep b strictly between a and c, so no two of these points coincide.
        const Vector a = o, b = o + draw(0.5, 2) * u, c = o + draw(3, 6) * u;
        const double x = draw(0.5, 3);
        Vector d(2);
        pointFromCrossRatio(x, a, b, c, d);
        EXPECT_NEAR(x, crossRatioFromPoint(a, b, c, d), 1e-10);
        // u has unit length, so this 2D cross product is the distance of d from the line through
        // a.
        EXPECT_NEAR(0.0, std::fabs((d - a)[0] * u[1] - (d - a)[1] * u[0]), 1e-10);
    }
}

TEST(CrossRatioTest, MisuseRaises)
{
    const Vector p = vec({0, 0}), q = vec({1, 0}), r = vec({3, 0});
    Vector d = vec({9, 9}), v4(4), v1(1);
    // Coinciding a and b make AB zero, and coinciding c and d below make CD zero; either would be
    // a division by zero.
    EXPECT_TRUE(
        raisesMathError([&] { crossRatioFromPoint(p, p, r, q); }, "Invalid cross Ratio points "));
    EXPECT_TRUE(
        raisesMathError([&] { crossRatioFromPoint(p, q, r, r); }, "Invalid cross Ratio points "));
    EXPECT_TRUE(raisesMathError([&] { crossRatioFromPoint(p, q, v4, r); }, "Invalid vector size"));
    EXPECT_TRUE(
        raisesMathError([&] { crossRatioFromPoint(p, q, r, Vector()); }, "Invalid vector size"));
    EXPECT_TRUE(
        raisesMathError([&] { pointFromCrossRatio(2, v1, q, r, d); }, "Invalid vector size"));
    EXPECT_TRUE(
        raisesMathError([&] { pointFromCrossRatio(2, p, q, r, v4); }, "Invalid vector size"));
    EXPECT_EQ(vec({9, 9}), d);
}
