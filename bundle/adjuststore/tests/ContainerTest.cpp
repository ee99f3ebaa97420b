/*
 * Exercises the container that creates, links, finds, lists, removes and validates the objects of
 * a bundle, and the factory that builds such objects from a class name. Objects refer to each
 * other through links, and creation fails when a link target does not exist yet. Several tests
 * start from a ready-made bundle of two poses, two cameras, four points and sixteen observations,
 * then alter it and check lookups and counts. After creations and removals, checkAll confirms that
 * the remaining links are consistent.
 */
#include <algorithm>

#include "bundle/adjuststore/Factory.h"
#include "bundle/adjuststore/tests/TestSupport.h"
#include "support/objstream/ObjStreamError.h"

using bdltest::Bundle;
using bdltest::expectError;
using bdltest::vec;

namespace {

// Turns a list into its identity strings, keeping the order, so that a comparison checks both
// content and sequence.
std::vector<std::string> identities(const bdl::ParamsColl& list)
{
    std::vector<std::string> ids;
    for (const bdl::Parameter* p : list) ids.push_back(p->getIdentity());
    return ids;
}

}  // namespace

TEST(Container, CreatesAndLinks)
{
    bdl::Container c;
    EXPECT_FALSE(c.isModified());
    bdl::Camera* cam = c.createCameraAndRigidTx("C0", "S1");
    EXPECT_TRUE(c.isModified());
    // One creation call yields two objects that share the same identifiers and point at each
    // other.
    bdl::RigidTx* rigid = c.getRigidTx("C0", "S1");
    ASSERT_NE(rigid, nullptr);
    EXPECT_EQ(cam->getRigidTx(), rigid);
    EXPECT_EQ(rigid->getCamera(), cam);
    EXPECT_EQ(rigid->getId(), "C0");
    EXPECT_EQ(rigid->getSensorId(), "S1");
    EXPECT_EQ(c.getCamera("C0", "S1"), cam);
    EXPECT_EQ(c.getCamera("C0", "S2"), nullptr);

    bdl::SensorTx* pose = c.createSensorTx("P1", "S1");
    bdl::FrameTx* frame = c.createFrameTx("P1", "C0", "S1");
    EXPECT_EQ(frame->getCamera(), cam);
    EXPECT_EQ(frame->getRigidTx(), rigid);
    EXPECT_EQ(frame->getSensorTx(), pose);
    EXPECT_EQ(c.getFrameTx("P1", "C0", "S1"), frame);

    bdl::Object3D* point = c.createObject3D("Point3D", "7");
    EXPECT_EQ(point->getClassName(), "Point3D");
    bdl::Observation* obs = c.createObservation("P1", "C0", "S1", "Point3D", "7");
    // The observation class follows from the object class, Point3D giving ObsPoint3D, and the
    // observation takes the identifier of its point.
    EXPECT_EQ(obs->getClassName(), "ObsPoint3D");
    EXPECT_EQ(obs->getId(), "7");
    EXPECT_EQ(obs->getObject3D(), point);
    EXPECT_EQ(obs->getFrameTx(), frame);
    EXPECT_EQ(obs->getCamera(), cam);
    EXPECT_EQ(obs->getLightMode(), vis::FirstLightMode);
    EXPECT_EQ(c.getObservation("P1", "C0", "S1", "Point3D", "7"), obs);
    EXPECT_EQ(c.getObservation("P1", "C0", "S1", "Point3D", "8"), nullptr);
    // The six are the camera, its rigid transformation, the pose, the frame, the point and the
    // observation.
    EXPECT_EQ(c.getNbTotObjects(), 6u);
    c.resetIsModified();
    // Validation must not count as a modification, which is why the flag is reset just before it.
    c.checkAll();
    EXPECT_FALSE(c.isModified());
}

TEST(Container, FailedCreationsAddNothing)
{
    bdl::Container c;
    c.createCameraAndRigidTx("C0", "S1");
    c.resetIsModified();
    expectError([&] { c.createCameraAndRigidTx("C0", "S1"); },
                "An object of type Camera to be inserted already presents in container, can't "
                "insert");
    // A refused creation still raises the modified flag, even though the counts below stay at one.
    // Don't read the flag as proof that an object was added.
    EXPECT_TRUE(c.isModified());
    EXPECT_EQ(c.getNbObjects("Camera"), 1u);
    EXPECT_EQ(c.getNbObjects("RigidTx"), 1u);

    expectError([&] { c.createFrameTx("P1", "C0", "S1"); },
                "Can't find SensorTx number P1 for sensor S1 in container");
    // Pose P1 is missing at this point too, yet the message names the camera: the camera is looked
    // up before the pose.
    expectError([&] { c.createFrameTx("P1", "C9", "S1"); },
                "Can't find camera number C9 for sensor S1 in container");
    c.createSensorTx("P1", "S1");
    expectError([&] { c.createSensorTx("P1", "S1"); },
                "An object of type SensorTx to be inserted already presents in container, can't "
                "insert");
    c.createFrameTx("P1", "C0", "S1");
    expectError([&] { c.createFrameTx("P1", "C0", "S1"); },
                "An object of type FrameTx to be inserted already presents in container, can't "
                "insert");
    expectError([&] { c.createObservation("P1", "C0", "S1", "Point3D", "1"); },
                "Can't find Object3D of type Point3D number 1 in container");
    c.createObject3D("Point3D", "1");
    expectError([&] { c.createObject3D("Point3D", "1"); },
                "An object of type Point3D to be inserted already presents in container, can't "
                "insert");
    expectError([&] { c.createObservation("P2", "C0", "S1", "Point3D", "1"); },
                "Can't find FrameTx number P2 for camera C0 of sensor S1 in container");
    c.createObservation("P1", "C0", "S1", "Point3D", "1");
    expectError([&] { c.createObservation("P1", "C0", "S1", "Point3D", "1"); },
                "An object of type ObsPoint3D to be inserted already presents in container, "
                "can't insert");
    // Two different refusals: the factory does not know Container as a class and throws its own
    // error type, while Camera is a known class that fails the test for being an Object3D.
    EXPECT_THROW(c.createObject3D("Container", "x"), ost::ObjStreamError);
    expectError([&] { c.createObject3D("Camera", "x"); },
                "Object of type Camera is not an Object3D, can't create it");
    // The total matches the successful creations alone: camera, rigid transformation, pose, frame,
    // point and observation.
    EXPECT_EQ(c.getNbTotObjects(), 6u);
    c.checkAll();
}

TEST(Container, ListsAndCounts)
{
    Bundle b;
    bdl::Container& c = b.c;
    bdl::ParamsColl list{b.cam[0]};  // cleared by the getters
    c.getObservation(b.points[1], list);
    // The identity lists class, pose, camera, sensor and point. Pose and point are both called P1
    // here, so the first P1 is the pose and the last one the point.
    EXPECT_EQ(identities(list), (std::vector<std::string>{
                                    "ObsPoint3D ;P1 ;0 ;S ;P1 ;", "ObsPoint3D ;P1 ;1 ;S ;P1 ;",
                                    "ObsPoint3D ;P2 ;0 ;S ;P1 ;", "ObsPoint3D ;P2 ;1 ;S ;P1 ;"}));
    c.getObservation(b.pose[1], list);
    EXPECT_EQ(list.size(), 8u);
    // Observations are numbered 8 * pose + 4 * camera + point, so the second pose starts at 8 and
    // the last observation of the second camera is 15.
    EXPECT_EQ(list.front(), b.obs[8]);
    c.getObservation(b.cam[1], list);
    EXPECT_EQ(list.size(), 8u);
    EXPECT_EQ(list.back(), b.obs[15]);
    c.getObservation(b.frames[3], list);
    EXPECT_EQ(list.size(), 4u);
    c.getFrameTx(b.cam[0], list);
    // Frames are numbered 2 * pose + camera: camera 0 owns frames 0 and 2, while pose 0 owns
    // frames 0 and 1.
    EXPECT_EQ(list, (bdl::ParamsColl{b.frames[0], b.frames[2]}));
    c.getFrameTx(b.pose[0], list);
    EXPECT_EQ(list, (bdl::ParamsColl{b.frames[0], b.frames[1]}));
    c.getCamera("S", list);
    EXPECT_EQ(list, (bdl::ParamsColl{b.cam[0], b.cam[1]}));
    c.getSensorTx("S", list);
    EXPECT_EQ(list, (bdl::ParamsColl{b.pose[0], b.pose[1]}));
    c.getParamsColl("Point3D", list);
    EXPECT_EQ(list.size(), 4u);
    // An unknown class name is no error; it empties the list, just as it gives a count of zero
    // further down.
    c.getParamsColl("Nothing", list);
    EXPECT_TRUE(list.empty());
    c.getObject3DColl(list);
    EXPECT_EQ(list.size(), 4u);
    c.getObservationColl(list);
    EXPECT_EQ(list.size(), 16u);

    EXPECT_EQ(c.countNbCamera("S"), 2u);
    EXPECT_EQ(c.countNbSensorTx("S"), 2u);
    EXPECT_EQ(c.countNbSensor(), 1u);
    EXPECT_EQ(c.countNbObservation(b.points[0]), 4u);
    EXPECT_EQ(c.countNbObservation(b.pose[0]), 8u);
    EXPECT_EQ(c.countNbObservation(b.frames[0]), 4u);
    EXPECT_EQ(c.countNbObservation(b.cam[0]), 8u);
    EXPECT_EQ(c.getNbObject3D(), 4u);
    EXPECT_EQ(c.getNbObservation(), 16u);
    EXPECT_EQ(c.getNbTotObjects(), 2u + 2u + 2u + 4u + 4u + 16u);
    EXPECT_EQ(c.getNbObjects("FrameTx"), 4u);
    EXPECT_EQ(c.getNbObjects("Other"), 0u);

    std::vector<std::string> ids;
    c.getSensorIdColl(ids);
    // Asking a second time with the same vector must not repeat the sensor.
    c.getSensorIdColl(ids);
    EXPECT_EQ(ids, std::vector<std::string>{"S"});
    std::vector<std::string> types;
    c.getObject3DTypes(types);
    // Unlike the object lists above, this vector keeps what the previous call put in it, so both
    // type names end up side by side.
    c.getObservationTypes(types);
    EXPECT_EQ(types, (std::vector<std::string>{"Point3D", "ObsPoint3D"}));
}

// Identifiers and links are changed directly on the objects, without telling the container.
// Lookups must therefore read the current values rather than anything recorded at creation.
TEST(Container, LookUpsFollowChangedIdentifiersAndLinks)
{
    Bundle b;
    bdl::Container& c = b.c;
    b.points[2]->setId("renamed");
    EXPECT_EQ(c.getObject3D("Point3D", "P2"), nullptr);
    EXPECT_EQ(c.getObject3D("Point3D", "renamed"), b.points[2]);
    b.cam[1]->setSensorId("T");
    EXPECT_EQ(c.getCamera("1", "T"), b.cam[1]);
    EXPECT_EQ(c.countNbSensor(), 2u);
    b.obs[0]->setObject3D(b.points[3]);
    bdl::ParamsColl list;
    // Point 3 now has five observations, the redirected obs[0] coming before its own obs[3], while
    // point 0 drops from four to three.
    c.getObservation(b.points[3], list);
    EXPECT_EQ(list.front(), b.obs[0]);
    EXPECT_EQ(c.countNbObservation(b.points[0]), 3u);
    // Both obs[0] and obs[3] now join this frame and this point, so the pair is ambiguous.
    EXPECT_EQ(c.getObservation(b.frames[0], b.points[3]), b.obs[0]);  // first in list order
}

TEST(Container, RemovalCascades)
{
    {  // a camera takes its rigid transformation, frames and their observations
        Bundle b;
        b.c.remove(b.cam[0]);
        EXPECT_EQ(b.c.getCamera("0", "S"), nullptr);
        EXPECT_EQ(b.c.getRigidTx("0", "S"), nullptr);
        // Camera 0 appears in one frame per pose, so two of the four frames go, each with its four
        // observations: 16 - 8 = 8. Points and poses stay, since they do not depend on a camera.
        EXPECT_EQ(b.c.getNbObjects("FrameTx"), 2u);
        EXPECT_EQ(b.c.getNbObservation(), 8u);
        EXPECT_EQ(b.c.getNbObject3D(), 4u);
        EXPECT_EQ(b.c.getNbObjects("SensorTx"), 2u);
        b.c.checkAll();
    }
    {  // so does its rigid transformation
        Bundle b;
        b.c.remove(b.rigid[1]);
        EXPECT_EQ(b.c.getNbObjects("Camera"), 1u);
        // The link between camera and rigid transformation works both ways, so removing either one
        // removes the pair.
        EXPECT_EQ(b.c.getNbObjects("RigidTx"), 1u);
        EXPECT_EQ(b.c.getNbObservation(), 8u);
        b.c.checkAll();
    }
    {  // a pose takes its frames and their observations
        Bundle b;
        b.c.remove(b.pose[0]);
        EXPECT_EQ(b.c.getNbObjects("FrameTx"), 2u);
        EXPECT_EQ(b.c.getNbObservation(), 8u);
        EXPECT_EQ(b.c.getNbObjects("Camera"), 2u);
        b.c.checkAll();
    }
    {  // a point takes its observations, a frame its own
        Bundle b;
        b.c.remove(b.points[0]);
        // The counts build on each other. Point 0 is seen in all four frames, leaving 16 - 4 = 12.
        // Frame 3 then has only three observations left, which gives 9, and one single observation
        // makes it 8.
        EXPECT_EQ(b.c.getNbObservation(), 12u);
        b.c.remove(b.frames[3]);
        EXPECT_EQ(b.c.getNbObservation(), 9u);
        b.c.remove(b.obs[1]);
        EXPECT_EQ(b.c.getNbObservation(), 8u);
        b.c.checkAll();
    }
    {  // the last object of a class takes its key with it
        Bundle b;
        for (bdl::Point3D* p : b.points) b.c.remove(p);
        std::vector<std::string> types;
        b.c.getObservationTypes(types);
        b.c.getObject3DTypes(types);
        // Removing the four points takes the sixteen observations along, so neither class may
        // still be listed with zero objects.
        EXPECT_TRUE(types.empty());
    }
}

TEST(Container, RemovalOfWhatIsNotHeld)
{
    Bundle b;
    bdl::Point3D foreign;
    // It carries the identifier of a point the container does hold, so the refusal shows that
    // removal goes by the object itself and not by its name.
    foreign.setId("P0");
    expectError([&] { b.c.remove(&foreign); },
                "Can't find an element of type Point3D in container, can't remove");
    // The refusal comes before any cascade: the observations of the held P0 are untouched.
    EXPECT_EQ(b.c.getNbObservation(), 16u);
    bdl::Container empty;
    expectError([&] { empty.remove(&foreign); },
                "Can't find any objets of type Point3D, can't remove object");
}

TEST(Container, LinkValidation)
{
    Bundle b;
    b.c.checkAll();
    bdl::Camera other;
    // The link is not null but leads to a camera outside the container, which must be rejected as
    // well.
    b.obs[3]->setCamera(&other);
    expectError([&] { b.c.checkAll(); }, "Invalid link from Observation to Camera");
    // Each defect is repaired before the next one is made, so that every message can be tied to a
    // single cause.
    b.obs[3]->setCamera(b.cam[0]);
    b.cam[1]->setSensorId("");
    expectError([&] { b.c.checkAll(); }, "Invalid Camera sensorId");
    b.cam[1]->setSensorId("S");
    const bdl::SensorTx* pose = b.frames[0]->getSensorTx();
    b.frames[0]->setSensorTx(nullptr);
    expectError([&] { b.c.checkAll(); }, "Invalid link from FrameTx to SensorTx");
    b.frames[0]->setSensorTx(pose);
    b.c.checkAll();
}

TEST(Factory, CreatesRegisteredBundleClasses)
{
    // The factory hands over a raw pointer that the caller has to delete, hence the unique_ptr.
    std::unique_ptr<bdl::Parameter> p(bdl::createInstanceOf("Point3D"));
    EXPECT_NE(dynamic_cast<bdl::Point3D*>(p.get()), nullptr);
    for (const char* name : {"Camera", "RigidTx", "SensorTx", "FrameTx", "ObsPoint3D"}) {
        std::unique_ptr<bdl::Parameter> q(bdl::createInstanceOf(name));
        EXPECT_EQ(q->getClassName(), name);
        EXPECT_EQ(q->getFullyQualifiedName(), std::string("bdl::") + name);
    }
    // The message shows that the factory puts the bdl:: prefix before the name it searches for.
    bdltest::expectError<ost::ObjStreamError>(
        [] { bdl::createInstanceOf("Container"); },
        "Can't find registered className bdl::Container, can't create object");
}
