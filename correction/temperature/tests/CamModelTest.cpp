/*
 * Tests the camera model, the two-camera sensor and the staged temperature record through their
 * public interfaces. The camera tests write real camera and mesh files into a temporary directory
 * and load them back. The record tests walk one object from blank to complete, so the order of
 * their set calls matters: each check depends on the stage reached just before it.
 */
#include "correction/temperature/CamModel.h"

#include <boost/filesystem.hpp>

#include <sstream>
#include <stdexcept>

#include "correction/residual_mesh/RegularMesh.h"
#include "correction/temperature/Sensor.h"
#include "correction/temperature/TemperatureData.h"
#include "correction/temperature/ThermoKitError.h"
#include "testing/MathTestValues.h"
#include "testing/MeshTestValues.h"
#include "vision/sightkit/Distortions.h"
#include "vision/sightkit/Serializer.h"

using testsupport::raises;
using testsupport::TempDir;
using testsupport::vec;
using ttool::CamModel;
using ttool::Sensor;
using ttool::TemperatureData;
using ttool::ThermoKitError;

namespace {

// Ten values, the size CamModel accepts; the nine-value vector in the first test is refused.
const Vector kCamera = vec({1200, 1190, 640, 480, 0, 0.03, -0.01, 0, 4e-4, -3e-4});

// Returns the text of the std::exception that f throws, or an empty string when f returns
// normally, so a missing throw shows up as a mismatch with the expected message.
template <class F>
std::string standardMessage(F f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

std::string print(const TemperatureData& data)
{
    std::ostringstream out;
    out << data;
    return out.str();
}

}  // namespace

// The inverse parameters undo the distortion over the image.
TEST(CamModelTest, ModelFromParameters)
{
    const CamModel model("S1", "C0", vis::SecondLightMode, kCamera);
    EXPECT_EQ(model.sensorid(), "S1");
    EXPECT_EQ(model.camid(), "C0");
    EXPECT_EQ(model.mode(), vis::SecondLightMode);
    EXPECT_EQ(testsupport::maxAbsDiff(model.params(), kCamera), 0.0);
    ASSERT_EQ(model.inv_params().size(), 5u);
    ASSERT_TRUE(model.mesh_u() && model.mesh_v());
    // The constructor creates two separate mesh objects, still without content until
    // load_correction_meshes fills them.
    EXPECT_NE(model.mesh_u(), model.mesh_v());
    EXPECT_FALSE(model.mesh_u()->isRegularMeshInitialized());
    // Both calls change du and dv in place, so running one after the other must lead back to the
    // starting position within 0.05.
    for (const auto& [u, v] : {std::pair<double, double>{100, 80}, {1200, 900}, {640, 480}}) {
        double du = u, dv = v;
        vis::invDisto(model.params(), model.inv_params(), du, dv);
        vis::unDisto(model.params(), du, dv);
        EXPECT_NEAR(du, u, 0.05);
        EXPECT_NEAR(dv, v, 0.05);
    }
    EXPECT_EQ(standardMessage([] { CamModel("S", "C", vis::FirstLightMode, Vector(9)); }),
              "Bad camera vector size");
    EXPECT_THROW(CamModel("S", "C", vis::FirstLightMode, Vector(9)), std::invalid_argument);

    // A default model has vectors of the full size but no mesh objects, and loading meshes into
    // such a model is expected to throw std::logic_error.
    const CamModel empty;
    EXPECT_EQ(empty.params().size(), 10u);
    EXPECT_EQ(empty.inv_params().size(), 5u);
    EXPECT_FALSE(empty.mesh_u());
}

TEST(CamModelTest, ModelFromACameraFile)
{
    TempDir dir;
    vis::saveCamera(dir / "cam.cam", "S2", "C9", vis::SecondLightMode, kCamera);
    const CamModel model(boost::filesystem::path(dir / "cam.cam"));
    EXPECT_EQ(model.sensorid(), "S2");
    EXPECT_EQ(model.camid(), "C9");
    EXPECT_EQ(model.mode(), vis::SecondLightMode);
    EXPECT_EQ(testsupport::maxAbsDiff(model.params(), kCamera), 0.0);
    // saveCamera is given no inverse parameters, so a non-zero length shows that they are worked
    // out on loading.
    EXPECT_NE(model.inv_params().length(), 0.0);
    EXPECT_ANY_THROW(CamModel(boost::filesystem::path(dir / "none.cam")));
}

// Meshes load in place, seen by every copy; both files or neither.
TEST(CamModelTest, CorrectionMeshesAreSharedAndLoadTogether)
{
    TempDir dir;
    // The two fields differ in axis and sign, so swapped meshes would be noticed: x = 500 gives
    // 0.5 in u, y = 500 gives -0.5 in v.
    auto u = testsupport::fieldMesh(1280, 960, 5, 4, [](double x, double) { return x / 1000; });
    auto v = testsupport::fieldMesh(1280, 960, 5, 4, [](double, double y) { return -y / 1000; });
    u->save(dir / "u.rm");
    v->save(dir / "v.rm");
    // This file exists but holds no mesh, which reaches the failure that comes after the existence
    // check.
    testsupport::writeFile(dir / "bad.rm", "damaged");

    CamModel model("S", "C0", vis::FirstLightMode, kCamera);
    // Both copies are made before any mesh is loaded. They can see the content later only if they
    // share the mesh objects with model.
    const CamModel copy(model);
    CamModel assigned;
    assigned = model;
    EXPECT_EQ(standardMessage([&] { model.load_correction_meshes(dir / "u.rm", dir / "none.rm"); }),
              "Mesh files do not exist");
    // The u file is good and only the v file is damaged, so the next check proves that the good
    // half was not kept.
    EXPECT_ANY_THROW(model.load_correction_meshes(dir / "u.rm", dir / "bad.rm"));
    EXPECT_FALSE(copy.mesh_u()->isRegularMeshInitialized());

    model.load_correction_meshes(dir / "u.rm", dir / "v.rm");
    const Sensor sensor(model, CamModel("S", "C1", vis::FirstLightMode, kCamera));
    for (const CamModel* m : std::vector<const CamModel*>{&model, &copy, &assigned, &sensor.cam_0()}) {
        EXPECT_EQ(*m->mesh_u() == *u, 1);
        EXPECT_EQ(*m->mesh_v() == *v, 1);
    }

    CamModel empty;
    EXPECT_THROW(empty.load_correction_meshes(dir / "u.rm", dir / "v.rm"), std::logic_error);
}

TEST(CamModelTest, SensorOfTwoCameras)
{
    const CamModel a("S1", "C0", vis::FirstLightMode, kCamera);
    const CamModel b("S1", "C1", vis::FirstLightMode, kCamera);
    Sensor sensor(a, b);
    EXPECT_EQ(sensor.id(), "S1");
    EXPECT_EQ(sensor.cam_1().camid(), "C1");
    // Both values are optional and test false until their setters have run.
    EXPECT_FALSE(sensor.stereotx());
    EXPECT_FALSE(sensor.stereotx_temp());
    sensor.stereotx(vec({1, 2, 3, 4, 5, 6}));
    sensor.stereotx_temp(21.5);
    const Sensor copy(sensor);
    ASSERT_TRUE(copy.stereotx());
    EXPECT_EQ((*copy.stereotx())[5], 6.0);
    EXPECT_EQ(*copy.stereotx_temp(), 21.5);
    // Differs from a only in sensor and camera id; the sensor id is what the constructor refuses.
    const CamModel other("S2", "C1", vis::FirstLightMode, kCamera);
    EXPECT_EQ(standardMessage([&] { Sensor(a, other); }), "Bad sensor ID");
    EXPECT_THROW(Sensor(a, other), std::logic_error);
}

// Each stage needs the one before it; the first missing stage is reported.
TEST(CamModelTest, TemperatureDataStages)
{
    TemperatureData data;
    EXPECT_FALSE(data.isIdSet());
    EXPECT_TRUE(raises<ThermoKitError>([&] { data.isRefDataSet(); }, "Set id before use"));
    EXPECT_TRUE(raises<ThermoKitError>([&] { data.getPoseId(); }, "Set id before use"));
    EXPECT_TRUE(raises<ThermoKitError>([&] { data.setMeasuredData(1, 2, 3); }, "Set id before use"));
    EXPECT_TRUE(raises<ThermoKitError>([&] { data.setId("", "T7"); },
                                       "Invalid poseId, should not be empty"));
    EXPECT_TRUE(raises<ThermoKitError>([&] { data.setId("P1", ""); },
                                       "Invalid pt3DId, should not be empty"));
    // The second refused call had a valid pose id, yet the record still counts as unset: a failed
    // setId leaves no half-set stage.
    EXPECT_FALSE(data.isIdSet());
    data.setId("P1", "T7");
    EXPECT_FALSE(data.isMeasuredDataSet());
    EXPECT_TRUE(raises<ThermoKitError>([&] { data.getResU(); }, "Set measured data before use"));
    EXPECT_TRUE(raises<ThermoKitError>([&] { data.setRefData(1, 2, 3); },
                                       "Set measured data before use"));
    data.setMeasuredData(100.5, 200.25, 30);
    EXPECT_FALSE(data.isRefDataSet());
    EXPECT_TRUE(raises<ThermoKitError>([&] { data.getDeltaT(); }, "Set reference data before use"));
    EXPECT_TRUE(raises<ThermoKitError>([&] { data.isComputationResultsSet(); },
                                       "Set reference data before use"));
    data.setRefData(100, 201, 20);
    // Deltas are measured minus reference: 100.5 - 100 = 0.5, 200.25 - 201 = -0.75 and 30 - 20 =
    // 10. These values are exact in binary, so plain equality holds.
    EXPECT_EQ(data.getDeltaU(), 0.5);
    EXPECT_EQ(data.getDeltaV(), -0.75);
    EXPECT_EQ(data.getDeltaT(), 10.0);
    EXPECT_FALSE(data.isComputationResultsSet());
    EXPECT_TRUE(raises<ThermoKitError>([&] { data.isOutlier(); },
                                       "Set computation results before use"));
    // Residuals 3 and -4 give the norm sqrt(9 + 16) = 5.
    data.setComputationResults(3, -4, true);
    EXPECT_EQ(data.getResNorm(), 5.0);
    EXPECT_TRUE(data.isOutlier());
    EXPECT_EQ(data.getPt3DId(), "T7");
    EXPECT_EQ(data.getTemperature(), 30.0);
    EXPECT_EQ(data.getRefT(), 20.0);
}

TEST(CamModelTest, TemperatureDataLog)
{
    std::ostringstream header;
    TemperatureData::logHeader(header);
    EXPECT_EQ(header.str(),
              "Id Set;PoseId;Pt3DId;MeasuredDataSet;U;V;Temperature;PointPaired;RefU;RefV;"
              "RefTemperature;DeltaU;DeltaV;DeltaT;ComputationResultsSet;ResU;ResV;ResNorm;"
              "Status;");
    TemperatureData data;
    // A row ends at the first stage flag that is False, so an incomplete record prints fewer
    // columns than the header names.
    EXPECT_EQ(print(data), "False;");
    data.setId("P1", "T7");
    EXPECT_EQ(print(data), "True;P1;T7;False;");
    data.setMeasuredData(1.5, 2, 30);
    EXPECT_EQ(print(data), "True;P1;T7;True;1.5000000000;2.0000000000;30.0000000000;False;");
    data.setRefData(1, 2.5, 20);
    data.setComputationResults(0.3, -0.4, false);
    // DeltaV is 2 - 2.5 = -0.5 and ResNorm is sqrt(0.09 + 0.16) = 0.5. The false outlier flag
    // prints as Inlier.
    EXPECT_EQ(print(data),
              "True;P1;T7;True;1.5000000000;2.0000000000;30.0000000000;"
              "True;1.0000000000;2.5000000000;20.0000000000;0.5000000000;-0.5000000000;"
              "10.0000000000;True;0.3000000000;-0.4000000000;0.5000000000;Inlier;");
    std::ostringstream out;
    // Printing a record leaves the stream in fixed notation with ten decimals, so the number
    // written after it takes 12 characters.
    out << data << 0.25;
    EXPECT_EQ(out.str().substr(out.str().size() - 12), "0.2500000000");

    // Copies are independent, and self-assignment keeps the record.
    TemperatureData copy(data);
    // Changes the original after the copy was made; the copy must still report P1.
    data.setId("P2", "T8");
    EXPECT_EQ(copy.getPoseId(), "P1");
    TemperatureData& alias = copy;
    copy = alias;
    EXPECT_EQ(copy.getPt3DId(), "T7");
    TemperatureData blank;
    // Assigning a blank record also takes over its unset state, so the earlier stages do not
    // survive in copy.
    copy = blank;
    EXPECT_FALSE(copy.isIdSet());
}
