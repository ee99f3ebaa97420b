/*
 * Checks that a dense and a sparse controller bring displaced target points back to their true
 * positions. The fixture fills a container with exact observations, records the true points, then
 * shifts them, and each solve writes its result back into the same objects, where the fixture
 * measures what error is left. For that reason each solve starts from a fresh fixture. A second
 * test feeds unsuitable collections and a bad solver type and expects the matching error texts.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "bundle/adjustpilot/SparseStereoReconstCtrl.h"
#include "bundle/adjustpilot/StereoReconstCtrl.h"
#include "bundle/adjustpilot/tests/SyntheticSensor.h"
#include "bundle/adjuststore/Container.h"
#include "bundle/adjuststore/Object3D.h"
#include "bundle/adjuststore/SensorTx.h"

using aptest::expectError;

namespace {

// Four poses over twelve points; pose "0" and the first point held fixed
// against the gauge freedom, the other points moved off the truth.
struct Reconst {
    bdl::Container c;
    bdl::ParamsColl models, sensors, objects;
    // Runs parallel to objects: entry i is the true value of the i-th object.
    std::vector<Vector> truth;

    Reconst()
    {
        aptest::fillCalibContainer(c, 4, 12);
        c.getParamsColl("ObsPoint3D", models);
        c.getParamsColl("SensorTx", sensors);
        c.getParamsColl("Point3D", objects);
        c.getSensorTx("0", "0")->setEstimFlags(false);
        bool first = true;
        for (bdl::Parameter* p : objects) {
            auto* o = static_cast<bdl::Object3D*>(p);
            // The truth is recorded before the shift below; taken afterwards, it would hold the
            // displaced point.
            truth.push_back(o->getParams());
            // The fourth, homogeneous coordinate stays fixed for each point, so a free point adds
            // three unknowns and the first point none.
            o->setEstimFlags(std::vector<bool>{!first, !first, !first, false});
            Vector v = o->getParams();
            if (!first) v[2] += 0.002;
            o->setParams(v);
            first = false;
        }
    }
    // Largest distance of a point from its truth. Pairing is by position, so objects must keep the
    // order it had in the constructor.
    double maxPointError() const
    {
        double e = 0.0;
        std::size_t i = 0;
        for (const bdl::Parameter* p : objects)
            e = std::max(e, (p->getParams() - truth[i++]).length());
        return e;
    }
};

}  // namespace

TEST(StereoReconstCtrl, RecoversPointsDenseAndSparse)
{
    {
        Reconst r;
        bctrl::StereoReconstCtrl ctrl;
        ctrl.setDataColl(r.models, r.objects, r.sensors);
        // Three free poses of 6 values and eleven free points of 3 give 18 + 33 = 51 unknowns.
        EXPECT_EQ(ctrl.getNbVariables(), 3u * 6u + 11u * 3u);
        ctrl.solve();
        EXPECT_LT(r.maxPointError(), 1e-8);
    }
    {
        Reconst r;
        bctrl::SparseStereoReconstCtrl ctrl;
        ctrl.setDataColl(r.models, r.objects, r.sensors, bctrl::SparseBaseCtrl::SparseBundle);
        ctrl.solve();
        EXPECT_LT(r.maxPointError(), 1e-8);
    }
}

TEST(StereoReconstCtrl, Checks)
{
    Reconst r;
    bdl::ParamsColl badObjects = r.objects, badSensors = r.sensors;
    badObjects.push_back(r.sensors.front());
    badSensors.push_back(r.objects.front());
    bctrl::StereoReconstCtrl dense;
    // Both collections are bad here, yet the object3D message is expected, which also pins down
    // the order of the two checks.
    expectError([&] { dense.setDataColl(r.models, badObjects, badSensors); },
                "Invalid object type in object3D collection");
    expectError([&] { dense.setDataColl(r.models, r.objects, badSensors); },
                "Invalid object type in SensorTx collection");
    // The two refused calls above must leave the controller uninitialised.
    expectError([&] { dense.solve(); }, "Init controler before use");
    bctrl::SparseStereoReconstCtrl sparse;
    expectError(
        [&] {
            sparse.setDataColl(r.models, r.objects, r.sensors,
                               bctrl::SparseBaseCtrl::SolverType(1));
        },
        "Invalid solver type");
    // Empty collections pass the checks.
    bdl::ParamsColl none;
    EXPECT_NO_THROW(dense.setDataColl(r.models, none, r.sensors));
}
