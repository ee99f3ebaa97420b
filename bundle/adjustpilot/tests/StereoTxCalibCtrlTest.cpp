/*
 * Calibrates the rigid transformation between two cameras together with the sensor poses, and
 * checks the result, the refusals and the logged table. The fixture builds an exact four-pose
 * scene, and perturb() moves the start values away from the truth. The first two tests run through
 * a small driver interface, so the same steps cover the dense and the sparse controller. The
 * logging test uses the dense controller directly and compares its last messages with rows
 * formatted by hand.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <memory>
#include <sstream>

#include "bundle/adjustpilot/AdjustPilotError.h"
#include "bundle/adjustpilot/SparseStereoTxCalibCtrl.h"
#include "bundle/adjustpilot/StereoTxCalibCtrl.h"
#include "bundle/adjustpilot/tests/SyntheticSensor.h"
#include "bundle/adjustsolve/CFBundle.h"
#include "bundle/adjuststore/Container.h"
#include "bundle/adjuststore/FrameTx.h"
#include "bundle/adjuststore/RigidTx.h"
#include "bundle/adjuststore/SensorTx.h"
#include "library/processing/math/LMSolver.h"

using aptest::vec;

using aptest::expectError;

namespace {

struct StereoTxCalib {
    bdl::Container c;
    bdl::ParamsColl models, sensors;
    // Belongs to the container c; start values, flags and solved values of camera "1" all go
    // through this pointer.
    bdl::RigidTx* rigid = nullptr;

    StereoTxCalib()
    {
        aptest::fillCalibContainer(c, 4, 12);
        c.getParamsColl("ObsPoint3D", models);
        c.getParamsColl("SensorTx", sensors);
        rigid = c.getRigidTx("1", "0");
    }
    // Start values off the truth.
    void perturb()
    {
        // Off the true values by 0.01, 0.02 and -0.01 in the angles and by 0.01, -0.004 and 0.01
        // in the translation.
        rigid->setParams(bdl::RigidTx::RigidParams, vec({0.01, -0.1, 0.0, -0.19, 0.0, 0.02}));
        // Every pose is moved, with none held fixed: the target points keep their true values and
        // are not passed to the controller, which ties down the coordinate frame.
        for (bdl::Parameter* p : sensors) {
            Vector v = p->getParams();
            // Entries 2 and 5 are the third angle and the depth translation.
            v[2] += 0.01;
            v[5] += 0.01;
            p->setParams(v);
        }
    }
};

// Dense and sparse controllers behind one face for the shared tests.
struct Driver {
    // Needed because the drivers are destroyed through unique_ptr<Driver>.
    virtual ~Driver() = default;
    virtual void setDataColl(StereoTxCalib& k) = 0;
    virtual void solve() = 0;
};
// The controllers need no common base class; it is enough that each has a matching setDataColl()
// and solve().
template <class Ctrl>
struct DriverOf : Driver {
    Ctrl ctrl;
    void setDataColl(StereoTxCalib& k) override { ctrl.setDataColl(k.models, k.sensors, k.rigid); }
    void solve() override { ctrl.solve(); }
};
std::vector<std::unique_ptr<Driver>> drivers()
{
    std::vector<std::unique_ptr<Driver>> out;
    out.push_back(std::make_unique<DriverOf<bctrl::StereoTxCalibCtrl>>());
    out.push_back(std::make_unique<DriverOf<bctrl::SparseStereoTxCalibCtrl>>());
    return out;
}

}  // namespace

TEST(StereoTxCalibCtrl, RecoversTheRigidTransformation)
{
    for (auto& d : drivers()) {
        StereoTxCalib k;
        k.perturb();
        d->setDataColl(k);
        d->solve();
        const Vector got = k.rigid->getParams(bdl::RigidTx::RigidParams);
        const Vector want = aptest::trueRigidParams();
        for (int i = 0; i < 6; ++i) EXPECT_NEAR(got[i], want[i], 1e-8) << i;
        for (unsigned int p = 0; p < 4; ++p)
            EXPECT_LT(aptest::maxAbsDiff(k.c.getSensorTx(std::to_string(p), "0")->getMatrixTH(),
                                         aptest::calibPose(p)),
                      1e-8);
    }
}

TEST(StereoTxCalibCtrl, RefusesTemperatureFlagsAndForeignSensors)
{
    for (auto& d : drivers()) {
        StereoTxCalib k;
        // Turning on just the last of the 24 flags is enough for a refusal.
        k.rigid->setEstimFlag(23, true);
        expectError(
            [&] { d->setDataColl(k); },
            "Invalid rigidTx estim flags, controler can't be used for temperature calibration");
        // Switched off again so that the next refusal can only come from the sensor collection.
        k.rigid->setEstimFlag(23, false);
        // A FrameTx is also a Parameter, so the collection accepts it and the wrong type can only
        // be found at run time.
        k.sensors.push_back(k.c.getFrameTx("0", "0", "0"));
        expectError([&] { d->setDataColl(k); }, "Invalid object type in SensorTx collection");
        // Neither failed setDataColl() may leave the driver ready to solve.
        expectError([&] { d->solve(); }, "Init controler before use");
    }
}

TEST(StereoTxCalibCtrl, LogsTheRigidTable)
{
    for (bool estimated : {true, false}) {
        SCOPED_TRACE(estimated);
        StereoTxCalib k;
        k.perturb();
        // With all flags off the poses are still perturbed and solved, but the rigid values must
        // come out unchanged.
        if (!estimated) k.rigid->setEstimFlags(std::vector<bool>(24, false));
        const Vector before = k.rigid->getParams(bdl::RigidTx::RigidParams);
        bctrl::StereoTxCalibCtrl ctrl;
        ctrl.setDataColl(k.models, k.sensors, k.rigid);
        testsupport::LogCapture log("AdjustPilot");
        // The table is read from INFO messages, so this level has to be enabled before solve()
        // runs.
        bctrl::g_AdjustPilotLogger.setLogLevel(log4cplus::INFO_LOG_LEVEL);
        ctrl.solve();
        const std::vector<std::string> info = log.messages(log4cplus::INFO_LOG_LEVEL);
        // Must be an ASSERT: with fewer than five messages, info.end() - 5 below would point
        // before the start.
        ASSERT_GE(info.size(), 5u);
        const std::vector<std::string> table(info.end() - 5, info.end());
        EXPECT_EQ(table[0], "RigidTx parameters : ");
        EXPECT_EQ(table[1], std::string(15, ' ') +
                                "Chi (deg)      Beta (deg)     Alpha (deg)    "
                                "Tx             Ty             Tz             ");
        // Hand-made rows: label and values in 15-character cells.
        auto row = [](const std::string& label, const Vector& v, bool sqrtOf) {
            std::ostringstream out;
            out << std::left << std::setw(15) << label;
            for (int i = 0; i < 6; ++i) {
                // The root is taken before the change to degrees; converting the variance first
                // would scale sigma by the root of the factor. A start angle of -0.1 rad prints as
                // -5.72958.
                double x = sqrtOf ? std::sqrt(v[i]) : v[i];
                if (i < 3) x *= 180.0 / M_PI;
                // setw() applies to the next output only, so it is repeated for each cell.
                out << std::setw(15) << x;
            }
            return out.str();
        };
        EXPECT_EQ(table[2], row("Before", before, false));
        const Vector after = k.rigid->getParams(bdl::RigidTx::RigidParams);
        EXPECT_EQ(table[3], row("After", after, false));
        Vector diag(6);
        for (int i = 0; i < 6; ++i) diag[i] = k.rigid->getCovMatrix()[i][i];
        EXPECT_EQ(table[4], row("Sigma", diag, true));
        // One label cell and six value cells of 15 characters make 105.
        EXPECT_EQ(table[2].size(), 105u);
        if (!estimated) {
            // Dropping the first cell removes the labels "Before" and "After", which differ even
            // when the values agree.
            EXPECT_EQ(table[3].substr(15), table[2].substr(15));
        }
    }
}
