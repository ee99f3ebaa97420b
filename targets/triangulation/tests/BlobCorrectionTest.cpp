/*
 * Tests the chain that corrects blob centres, model by model, through the history each blob
 * records. The helpers build models with constant effects, so that expected positions can be
 * worked out by hand: a fixed residual shift and a drift proportional to the temperature
 * difference. The cases cover the order of entries and the stamped one, blobs and models that are
 * skipped, residuals that cannot be applied, and setters that refuse bad values.
 */
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include "correction/residual_mesh/ResidualCorrection.h"
#include "targets/triangulation/BlobCorrection.h"
#include "targets/triangulation/PointOps.h"
#include "testing/MeshTestValues.h"
#include "testing/TestSupport.h"
#include "vision/sightkit/Distortions.h"

using testsupport::raises;

namespace {

// Ten values, the size the distortion model demands. The tests run vis::unDisto with the same set
// to get the expected position.
Vector camParams()
{
    Vector p(10);
    const double v[10] = {1200, 1200, 640, 512, 0, -0.2, 0.05, 0, 0.001, -0.0005};
    for (int i = 0; i < 10; ++i) p[i] = v[i];
    return p;
}

// A drift of (0.5, -0.25) pixels one degree above TMono = TRef = 20.
Vector constantDriftModel()
{
    // With this model a temperature of 21 moves a centre by (-0.5, +0.25), since the correction
    // subtracts the drift.
    Vector m(10);
    m[0] = 20;
    m[1] = 20;
    m[2] = 0.5;
    m[6] = -0.25;
    return m;
}

// Ready for the chain: rough data gives history entry 0, the stamp is put on it, and setValid is
// needed because a new blob is invalid and the chain skips invalid blobs.
boost::shared_ptr<ocip::Blob2D> validBlob(double x, double y)
{
    auto b = boost::make_shared<ocip::Blob2D>("0_0_1");
    b->setRoughData(x, y, 4, 4, 200);
    b->stampFor3D();
    b->setValid();
    return b;
}

// Residual correction of a 1280 x 1024 frame adding (du, dv) everywhere.
boost::shared_ptr<rc::ResidualCorrection> constantResiduals(double du, double dv)
{
    auto meshU = testsupport::fieldMesh(1280, 1024, 5, 5, [=](double, double) { return du; });
    auto meshV = testsupport::fieldMesh(1280, 1024, 5, 5, [=](double, double) { return dv; });
    auto rc = boost::make_shared<rc::ResidualCorrection>();
    rc->setParams(meshU, meshV);
    // Without this the correction refuses, as the "switched off" case below shows.
    rc->enable(true);
    return rc;
}

// The first member of a history entry is the name of the step that wrote it.
std::vector<std::string> labels(const ocip::Blob2D& b)
{
    std::vector<std::string> out;
    for (const auto& e : b.getHistory()) out.push_back(e.first);
    return out;
}

}  // namespace

// Entries must follow the order in which the models were pushed, after the rough one. The stamp
// starts on entry 0, is moved to the residual entry 2, and must stay there when the temperature
// adds entry 3.
TEST(BlobCorrection, FullChainWritesOneEntryPerModelAndStampsTheResidualEntry)
{
    auto dist = boost::make_shared<ocip::C2DDistortion>();
    dist->setDistortionModel(camParams());
    auto res = boost::make_shared<ocip::C2DResiduals>();
    res->setResidualModel(constantResiduals(0.125, -0.0625));
    auto temp = boost::make_shared<ocip::C2DTemperature>();
    temp->setTemperatureModel(constantDriftModel());
    temp->setTemperature(21);

    ocip::BlobCorrection chain;
    chain.pushModel(dist);
    chain.pushModel(res);
    chain.pushModel(temp);
    // The origin places the blob in the full frame for the mesh lookup; the recorded centres stay
    // relative to the image, as the expected values show.
    chain.setImageOrigin(Ipp::Point<int>(100, 200));

    auto b = validBlob(300.25, 100.5);
    chain.correct(b);
    ASSERT_TRUE(b->isValid());
    EXPECT_EQ(labels(*b), (std::vector<std::string>{"BinLabel", "C2D Distortion", "C2D Residuals",
                                                    "C2D Temperature"}));
    double u = 300.25, v = 100.5;
    vis::unDisto(camParams(), u, v);
    const auto h = b->getHistory();
    // Exact equality is possible because the same function is run on the same input.
    EXPECT_EQ(h[1].second, Ipp::Point<double>(u, v));
    // The looser tolerance leaves room for the mesh evaluation; the temperature step below is
    // plain arithmetic and is held to 1e-12.
    EXPECT_NEAR(h[2].second.x, u + 0.125, 1e-5);
    EXPECT_NEAR(h[2].second.y, v - 0.0625, 1e-5);
    EXPECT_EQ(b->get3DStampedIdx(), 2u);
    EXPECT_NEAR(h[3].second.x, h[2].second.x - 0.5, 1e-12);
    EXPECT_NEAR(h[3].second.y, h[2].second.y + 0.25, 1e-12);
}

// Each step checks that the history still has just its rough entry, so a model that ran by mistake
// would show up as a second one.
TEST(BlobCorrection, SkippedBlobsAndModels)
{
    ocip::BlobCorrection chain;
    auto b = validBlob(10, 10);
    chain.correct(b);
    EXPECT_EQ(b->getHistory().size(), 1u);
    // A null blob must be accepted without raising.
    chain.correct(boost::shared_ptr<ocip::Blob2D>());

    auto temp = boost::make_shared<ocip::C2DTemperature>();
    temp->setTemperatureModel(constantDriftModel());
    temp->setTemperature(21);
    temp->doEnable(false);
    chain.pushModel(temp);
    chain.correct(b);
    EXPECT_EQ(b->getHistory().size(), 1u);

    // The model is enabled again so that the blob's invalidity is the one remaining reason to skip
    // it. This also exercises the overload that takes a list.
    temp->doEnable(true);
    b->setNotValid("Out Of Ellipse");
    chain.correct(std::vector<boost::shared_ptr<ocip::Blob2D>>{b});
    EXPECT_EQ(b->getHistory().size(), 1u);

    EXPECT_TRUE(raises([&] { chain.pushModel(nullptr); }, "pModel.get() != NULL"));
    chain.clear();
    // Made valid again, otherwise the blob would be skipped for its state and the emptied chain
    // would not be tested.
    b->setValid();
    chain.correct(b);
    EXPECT_EQ(b->getHistory().size(), 1u);
}

// A refused residual writes its entry with the unchanged position, stamps it and invalidates the
// blob, yet the temperature still runs in the same call. Validity is thus tested before the chain,
// not between its models.
TEST(BlobCorrection, RefusedResidualsMarkTheBlobAndLaterModelsStillRun)
{
    struct Case {
        const char* name;
        boost::shared_ptr<rc::ResidualCorrection> model;
        bool valid;
    };
    // The helper enables the correction, so it has to be switched off afterwards.
    auto off = constantResiduals(1, 1);
    off->enable(false);
    const std::vector<Case> cases = {
        {"outside the mesh", constantResiduals(1, 1), false},
        {"switched off", off, false},
        {"meshes not defined", boost::make_shared<rc::ResidualCorrection>(), false},
        {"no model", nullptr, true},
    };
    for (const auto& c : cases) {
        // Names the case in the failure message, since all cases share the same expectations.
        SCOPED_TRACE(c.name);
        auto res = boost::make_shared<ocip::C2DResiduals>();
        res->setResidualModel(c.model);
        auto temp = boost::make_shared<ocip::C2DTemperature>();
        temp->setTemperatureModel(constantDriftModel());
        temp->setTemperature(21);
        ocip::BlobCorrection chain;
        chain.pushModel(res);
        chain.pushModel(temp);
        // With the origin the first case lies right of the 1280-pixel mesh.
        chain.setImageOrigin(Ipp::Point<int>(c.model == cases[0].model ? 1200 : 0, 0));
        auto b = validBlob(100, 50);
        chain.correct(b);
        EXPECT_EQ(b->isValid(), c.valid);
        // Guarded because getCause raises on a valid blob.
        if (!c.valid) {
            EXPECT_EQ(b->getCause(), "Residuals Not Significant");
        }
        const auto h = b->getHistory();
        // Stops here if an entry is absent, because h[1] and h[2] are read next.
        ASSERT_EQ(h.size(), 3u);
        EXPECT_EQ(h[1].first, "C2D Residuals");
        EXPECT_EQ(h[1].second, Ipp::Point<double>(100, 50));
        EXPECT_EQ(b->get3DStampedIdx(), 1u);
        EXPECT_EQ(h[2].first, "C2D Temperature");
        // 100 - 0.5 and 50 + 0.25: the drift applies to the position as it was, with none of the
        // (1, 1) residual shift.
        EXPECT_EQ(h[2].second, Ipp::Point<double>(99.5, 50.25));
    }
}

// A refused value must raise and leave the former setting untouched, which the final modify proves
// by its result.
TEST(BlobCorrection, SettersRefuseBadValues)
{
    ocip::C2DDistortion dist;
    EXPECT_TRUE(
        raises([&] { dist.setDistortionModel(Vector(9)); }, "Bad Distortion Camera Param size"));
    // A model never set refuses to correct.
    ocip::Blob2D b("b");
    b.setRoughData(1, 1, 1, 1, 1);
    b.setValid();
    EXPECT_TRUE(raises([&] { dist.modify(b, Ipp::Point<double>(), nullptr); },
                       "Bad Distortion Camera Param size"));

    ocip::C2DTemperature temp;
    // A good model is set first so that the refused one would have something to overwrite.
    temp.setTemperatureModel(constantDriftModel());
    EXPECT_TRUE(
        raises([&] { temp.setTemperatureModel(Vector(11)); }, "Bad Temperature Model size"));
    EXPECT_TRUE(raises([&] { temp.setTemperature(0); }, "incorrect temperature : "));
    EXPECT_TRUE(raises([&] { temp.setTemperature(std::nan("")); }, "incorrect temperature : "));
    temp.setTemperature(21.5);
    // The refusals kept the model and the temperature: 1.5 degrees of drift.
    temp.modify(b, Ipp::Point<double>(), nullptr);
    // The drift is (21.5 - 20) * 0.5 = 0.75 in x, taken from a rough centre of 1.
    EXPECT_EQ(b.getAsVector()[0], 1 - 0.75);
}
