#include <log4cplus/loglevel.h>

#include <Eigen/Dense>
#include <Eigen/Geometry>
#include <random>

#include "bodies/stiffset/Stiffset.h"
#include "frame/RBCoordSystem.h"
#include "library/processing/math/Vector.h"
#include "testing/MathTestValues.h"

using testsupport::raises;

namespace {

// A random rigid transform, as Eigen's and as the numeric library's matrix.
struct RigidPair {
    Eigen::Matrix4d eigen;
    MatrixTH th;
};

RigidPair randomRigid(std::mt19937& random)
{
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    Eigen::Quaterniond q(unit(random), unit(random), unit(random), unit(random));
    q.normalize();
    Eigen::Matrix4d m = Eigen::Matrix4d::Identity();
    m.block<3, 3>(0, 0) = q.toRotationMatrix();
    m.block<3, 1>(0, 3) =
        Eigen::Vector3d(500.0 * unit(random), 500.0 * unit(random), 2000.0 + 500.0 * unit(random));
    double rows[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) rows[4 * i + j] = m(i, j);
    return {m, MatrixTH(rows)};
}

Eigen::Vector3d eigenPoint(const Vector& v)
{
    return Eigen::Vector3d(v[0], v[1], v[2]);
}

Vector libPoint(const Eigen::Vector3d& p)
{
    const double xyz[3] = {p.x(), p.y(), p.z()};
    return Vector(xyz, 3);
}

Eigen::Vector3d applied(const Eigen::Matrix4d& m, const Eigen::Vector3d& p)
{
    return (m * p.homogeneous()).head<3>();
}

Eigen::Matrix4d eigenOf(const MatrixTH& m)
{
    Eigen::Matrix4d e;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) e(i, j) = m.at(i, j);
    return e;
}

Rb::Stiffset bodyWithTargets(const std::string& id, int targets)
{
    Rb::Stiffset body(id);
    for (int k = 0; k < targets; ++k) body.insertTarget(k, 10.0 * k, 5.0, 0.0);
    return body;
}

constexpr double kTol = 1e-9;

TEST(RBCoordSystem, SensorReferenceConvertsNothing)
{
    std::mt19937 random(11);
    RBCoordSystem cs;
    EXPECT_TRUE(cs.isSensorRefUsed());
    EXPECT_TRUE(cs.enabled());
    EXPECT_FALSE(cs.isDefined());
    EXPECT_FALSE(cs.detectionRequired());
    EXPECT_TRUE(cs.isRbRefReference());
    const RigidPair t = randomRigid(random), p = randomRigid(random);
    cs.setStylusToSensorTransform(p.th);
    EXPECT_TRUE(eigenOf(cs.getStylusToWorldTransform()).isApprox(p.eigen, 0.0));
    cs.setTransform(t.th);  // kept, but the points stay in the sensor frame
    Vector point = libPoint({1.0, 2.0, 3.0}), direction = libPoint({0.0, 0.0, 1.0});
    cs.sensorToRef(point, direction);
    cs.refToSensor(point);
    EXPECT_EQ((std::vector<double>{1.0, 2.0, 3.0}), testsupport::values(point));
    EXPECT_EQ((std::vector<double>{0.0, 0.0, 1.0}), testsupport::values(direction));
    EXPECT_TRUE(eigenOf(cs.getStylusToWorldTransform()).isApprox(t.eigen * p.eigen, kTol));
    EXPECT_TRUE(raises([&] { cs.detectIt(true); }, "isDefined() && !_useSensorRef"));
    EXPECT_FALSE(cs.detectionRequired());
}

TEST(RBCoordSystem, ConversionsAgreeWithProductsByHand)
{
    std::mt19937 random(7);
    for (int trial = 0; trial < 20; ++trial) {
        RBCoordSystem cs;
        cs.setStiffset(bodyWithTargets("REF", 4));
        const RigidPair t = randomRigid(random), m = randomRigid(random), t2 = randomRigid(random);
        const RigidPair stylus = randomRigid(random);
        cs.setTransform(t.th);
        cs.setStylusToSensorTransform(stylus.th);
        const Eigen::Vector3d p(300.0, -20.0, 1800.0), d = Eigen::Vector3d(1, 2, 2) / 3.0;

        Vector point = libPoint(p), direction = libPoint(d);
        cs.sensorToRef(point, direction);
        EXPECT_TRUE(eigenPoint(point).isApprox(applied(t.eigen, p), kTol)) << trial;
        EXPECT_TRUE(eigenPoint(direction).isApprox(t.eigen.block<3, 3>(0, 0) * d, kTol)) << trial;
        cs.refToSensor(point);
        EXPECT_TRUE(eigenPoint(point).isApprox(p, kTol)) << trial;
        EXPECT_TRUE(eigenOf(cs.getStylusToWorldTransform()).isApprox(t.eigen * stylus.eigen, kTol));

        // The base change waits for the next transform.
        cs.moveRbBase(m.th);
        EXPECT_FALSE(cs.isRbRefReference());
        point = libPoint(p);
        cs.sensorToRef(point);
        EXPECT_TRUE(eigenPoint(point).isApprox(applied(t.eigen, p), kTol)) << trial;
        cs.setTransform(t2.th);
        point = libPoint(p);
        cs.sensorToRef(point);
        const Eigen::Matrix4d s = m.eigen * t2.eigen;
        EXPECT_TRUE(eigenPoint(point).isApprox(applied(s, p), kTol)) << trial;
        EXPECT_TRUE(eigenOf(cs.getSensorToRefTransf()).isApprox(s, kTol));
        EXPECT_TRUE(eigenOf(cs.getRefToSensorTransf()).isApprox(s.inverse(), kTol));
        point = libPoint(p);
        cs.refToSensor(point);
        EXPECT_TRUE(eigenPoint(point).isApprox(applied(s.inverse(), p), kTol)) << trial;

        // Suspended conversions.
        cs.enable(false);
        point = libPoint(p);
        cs.sensorToRef(point);
        EXPECT_EQ(testsupport::values(libPoint(p)), testsupport::values(point));
        EXPECT_TRUE(eigenOf(cs.getStylusToWorldTransform()).isApprox(stylus.eigen, 0.0));
    }
}

TEST(RBCoordSystem, ReferenceBodies)
{
    std::mt19937 random(3);
    RBCoordSystem cs;
    const boost::shared_ptr<Rb::Stiffset> held = cs.getPStiffset();
    cs.setStiffset(bodyWithTargets("REF", 3));
    EXPECT_TRUE(cs.isDefined());
    EXPECT_FALSE(cs.isSensorRefUsed());
    EXPECT_EQ("REF", cs.getRefId());
    EXPECT_EQ(3, held->getNbTargets());  // the held body took the content

    const RigidPair t = randomRigid(random), m = randomRigid(random);
    cs.setTransform(t.th);
    cs.moveRbBase(m.th);
    cs.setTransform(t.th);
    const Eigen::Matrix4d s = m.eigen * t.eigen;

    cs.setStiffset(bodyWithTargets("REF", 5));  // same id: nothing changes
    EXPECT_EQ(3, cs.getStiffset().getNbTargets());
    EXPECT_TRUE(eigenOf(cs.getSensorToRefTransf()).isApprox(s, kTol));

    cs.updateStiffset(bodyWithTargets("REF", 6));  // same id: new targets, transforms kept
    EXPECT_EQ(6, held->getNbTargets());
    EXPECT_TRUE(eigenOf(cs.getSensorToRefTransf()).isApprox(s, kTol));
    EXPECT_FALSE(cs.isRbRefReference());

    {
        testsupport::LogCapture log("Conductor.Backbone");
        cs.updateStiffset(bodyWithTargets("OTHER", 2));
        EXPECT_TRUE(
            log.has(log4cplus::ERROR_LOG_LEVEL, "Cannot update Stiffset of id REF with id OTHER"));
        EXPECT_EQ("REF", cs.getRefId());
        EXPECT_EQ(6, held->getNbTargets());
    }

    cs.detectIt(true);
    EXPECT_TRUE(cs.detectionRequired());
    RBCoordSystem copy(cs);
    EXPECT_EQ(held, copy.getPStiffset());
    EXPECT_TRUE(copy.detectionRequired());

    cs.setStiffset(bodyWithTargets("NEW", 2));  // another id: transforms reset
    EXPECT_TRUE(cs.isRbRefReference());
    EXPECT_TRUE(eigenOf(cs.getSensorToRefTransf()).isApprox(Eigen::Matrix4d::Identity(), 0.0));
    EXPECT_EQ("NEW", copy.getRefId());  // shared body
    EXPECT_TRUE(eigenOf(copy.getSensorToRefTransf()).isApprox(s, kTol));

    cs.moveRbBase(m.th);
    cs.setTransform(t.th);
    cs.useSensorRef();
    EXPECT_FALSE(cs.isDefined());
    EXPECT_EQ("", cs.getRefId());
    EXPECT_EQ(2, held->getNbTargets());
    EXPECT_FALSE(cs.detectionRequired());
    EXPECT_TRUE(cs.isRbRefReference());
    EXPECT_TRUE(eigenOf(cs.getSensorToRefTransf()).isApprox(Eigen::Matrix4d::Identity(), 0.0));
    EXPECT_TRUE(raises([&] { cs.detectIt(true); }, "isDefined() && !_useSensorRef"));
}

}  // namespace
