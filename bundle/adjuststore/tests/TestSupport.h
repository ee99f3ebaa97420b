/*
 * Gives the tests a complete small scene, a reference Jacobian and a way to read log output.
 * Bundle builds cameras, transformations, points and observations in one container and keeps
 * pointers to them; centralJac steps the values of a set and differentiates a model's residuals.
 * LogCapture stores the messages of one logger, and cellsOf splits a line into table cells.
 */
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <log4cplus/appender.h>
#include <log4cplus/logger.h>
#include <log4cplus/spi/loggingevent.h>

#include <cmath>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "bundle/adjuststore/AdjustStoreError.h"
#include "bundle/adjuststore/Camera.h"
#include "bundle/adjuststore/Constraint.h"
#include "bundle/adjuststore/Container.h"
#include "bundle/adjuststore/FrameTx.h"
#include "bundle/adjuststore/Object3D.h"
#include "bundle/adjuststore/ObsPoint3D.h"
#include "bundle/adjuststore/Point3D.h"
#include "bundle/adjuststore/RigidTx.h"
#include "bundle/adjuststore/SensorTx.h"
#include "library/processing/math/Matrix.h"
#include "library/processing/math/Vector.h"
#include "testing/MathTestValues.h"
#include "testing/TestSupport.h"

namespace bdltest {

using testsupport::expectNear;
using testsupport::mat;
using testsupport::vec;

// Runs f and checks that it throws E whose message is exactly msg.
template <class E = bdl::BundleError, class F>
void expectError(F&& f, const std::string& msg)
{
    testsupport::expectError<E>(std::forward<F>(f), msg);
}

// Camera block with every distortion term active.
inline Vector distortedCamera()
{
    // In order: two scales, the principal point, the affine term, three radial and two tangential
    // coefficients.
    return vec({1000.0, 1010.0, 320.0, 240.0, 2e-3, -0.21, 0.12, -0.03, 4e-3, -3e-3});
}

// Stereo sensor "S" with cameras "0" and "1", two poses, four points seen by
// both cameras in both poses (16 observations, some in visible light). Rigid
// transformations carry a non-neutral temperature model; pose "P2" has a
// temperature offset, "P1" has none. Frames are up to date.
struct Bundle {
    bdl::Container c;
    std::vector<bdl::Point3D*> points;
    // Ordered by pose, then camera, then point, so the index is 8 * s + 4 * k + i: obs[6] is P1,
    // camera 1, point P2. Frames follow the same scheme with 2 * s + k.
    std::vector<bdl::ObsPoint3D*> obs;
    std::vector<bdl::FrameTx*> frames;
    bdl::Camera* cam[2] = {nullptr, nullptr};
    bdl::RigidTx* rigid[2] = {nullptr, nullptr};
    bdl::SensorTx* pose[2] = {nullptr, nullptr};

    Bundle()
    {
        for (int k = 0; k < 2; ++k) {
            cam[k] = c.createCameraAndRigidTx(std::to_string(k), "S");
            rigid[k] = c.getRigidTx(std::to_string(k), "S");
            // The two light modes get different values, and camera 1 has a first scale of 1020
            // against 1000, so mixing up modes or cameras would change the residuals.
            Vector ir = distortedCamera(), visible = distortedCamera();
            ir[0] += 20.0 * k;
            visible[0] += 5.0;
            visible[2] -= 3.0;
            visible[5] = -0.1;
            cam[k]->setParams(vis::FirstLightMode, ir);
            cam[k]->setParams(vis::SecondLightMode, visible);
        }
        rigid[0]->setParams(bdl::RigidTx::RigidParams, vec({0.01, -0.02, 0.015, 2.0, -1.0, 3.0}));
        rigid[1]->setParams(bdl::RigidTx::RigidParams, vec({0.02, -0.3, 0.01, -200.0, 5.0, 30.0}));
        // Three coefficients for each of the six rigid parameters: i = 1 fills entries 3 to 5 with
        // 2e-4, -4e-3 and 1.01.
        Vector coefficients(18, Vector::ZERO);
        for (int i = 0; i < 6; ++i) {
            coefficients[3 * i] = 1e-4 * (i + 1);
            coefficients[3 * i + 1] = -2e-3 * (i + 1);
            coefficients[3 * i + 2] = 1.0 + 0.01 * i;
        }
        for (auto* r : rigid) r->setParams(bdl::RigidTx::TemperatureParams, coefficients);

        pose[0] = c.createSensorTx("P1", "S");
        pose[1] = c.createSensorTx("P2", "S");
        pose[0]->setParams(vec({0.1, -0.2, 0.3, 10.0, -20.0, 1500.0}));
        pose[1]->setParams(vec({-0.15, 0.25, 0.05, -30.0, 15.0, 1400.0}));
        pose[1]->setDeltaT(1.5);

        const double xyz[4][3] = {
            {0.0, 0.0, 0.0}, {80.0, -40.0, 20.0}, {-60.0, 70.0, -30.0}, {30.0, 90.0, 50.0}};
        for (int i = 0; i < 4; ++i) {
            auto* p =
                static_cast<bdl::Point3D*>(c.createObject3D("Point3D", "P" + std::to_string(i)));
            p->setParams(vec({xyz[i][0], xyz[i][1], xyz[i][2], 1.0}));
            points.push_back(p);
        }
        for (int s = 0; s < 2; ++s)
            for (int k = 0; k < 2; ++k)
                frames.push_back(c.createFrameTx(s == 0 ? "P1" : "P2", std::to_string(k), "S"));
        // Frames derive from the rigid and sensor transformations, so they are updated after both
        // are set and before any point is projected through them.
        updateFrames();
        // Numbers the observations and selects their variations: 2, 5, 8, 11 and 14 are in visible
        // light, and the measurement offset is (-1, 0) for n = 0 and (-1, -0.4) for n = 5.
        int n = 0;
        for (int s = 0; s < 2; ++s)
            for (int k = 0; k < 2; ++k)
                for (int i = 0; i < 4; ++i) {
                    auto* o = static_cast<bdl::ObsPoint3D*>(
                        c.createObservation(s == 0 ? "P1" : "P2", std::to_string(k), "S", "Point3D",
                                            "P" + std::to_string(i)));
                    // Set before projecting, because each mode has its own camera values.
                    o->setLightMode(n % 3 == 2 ? vis::SecondLightMode : vis::FirstLightMode);
                    Vector proj(2);
                    o->computeEuclidianPerspProjModel(proj);
                    // Measured positions off the projection, so that residuals
                    // and distortion terms are not zero.
                    o->setParams(vec({proj[0] + 0.7 * (n % 5) - 1.0, proj[1] - 0.4 * (n % 4)}));
                    obs.push_back(o);
                    ++n;
                }
    }

    // Needed after a change to a rigid or sensor transformation; without it residuals use the old
    // frames.
    void updateFrames()
    {
        for (auto* f : frames) f->updateParams();
    }
};

// Central differences of the model's residuals over the set's estimated
// values; frames are brought up to date after each step when asked.
inline Matrix centralJac(bdl::VariableSet& set, const bdl::Model& model, Bundle* frames)
{
    // Kept as a copy, because setEstimParams changes the set and the start values are needed again
    // for each step and for the final reset.
    const Vector x0 = Vector().initVector(set.getEstimParams());
    const unsigned int rows = model.getNbParams();
    Matrix jac(rows, x0.size(), Matrix::ZERO);
    for (unsigned int i = 0; i < x0.size(); ++i) {
        // Grows with the value: 0 gives 1e-6 and 1500 gives about 1.5e-3.
        const double h = 1e-6 * (1.0 + std::fabs(x0[i]));
        Vector r[2];
        for (int s = 0; s < 2; ++s) {
            Vector x = Vector().initVector(x0);
            x[i] += s == 0 ? h : -h;
            set.setEstimParams(x);
            if (frames) frames->updateFrames();
            // Copied because getResiduals returns a reference, and a model may reuse the same
            // buffer for the second evaluation.
            r[s] = Vector().initVector(model.getResiduals());
        }
        for (unsigned int k = 0; k < rows; ++k) jac[k][i] = (r[0][k] - r[1][k]) / (2.0 * h);
    }
    set.setEstimParams(x0);
    if (frames) frames->updateFrames();
    return jac;
}

// Collects the messages that reach one logger while it lives.
class LogCapture {
public:
    explicit LogCapture(const std::string& name, int level = log4cplus::TRACE_LOG_LEVEL)
        : _logger(log4cplus::Logger::getInstance(name))
    {
        // The shared pointer takes ownership and the logger holds it; the raw pointer stays usable
        // until the destructor removes the appender.
        _appender = new Appender;
        _logger.addAppender(log4cplus::SharedAppenderPtr(_appender));
        // Keeps messages from also going to the appenders of parent loggers.
        _logger.setAdditivity(false);
        _logger.setLogLevel(level);
    }
    ~LogCapture()
    {
        _logger.removeAllAppenders();
        _logger.setAdditivity(true);
    }
    log4cplus::Logger& logger() { return _logger; }
    const std::vector<std::string>& messages() const { return _appender->messages; }
    const std::vector<int>& levels() const { return _appender->levels; }

private:
    struct Appender : log4cplus::Appender {
        // log4cplus needs this call in the derived destructor, since the override of close can no
        // longer be reached once the base destructor runs.
        ~Appender() override { destructorImpl(); }
        void close() override {}
        void append(const log4cplus::spi::InternalLoggingEvent& e) override
        {
            messages.push_back(e.getMessage());
            levels.push_back(e.getLogLevel());
        }
        std::vector<std::string> messages;
        std::vector<int> levels;
    };
    log4cplus::Logger _logger;
    Appender* _appender;
};

// Cells of a log-table line (each followed by ';').
inline std::vector<std::string> cellsOf(const std::string& line)
{
    std::vector<std::string> cells;
    std::string cell;
    for (char ch : line) {
        if (ch == ';') {
            cells.push_back(cell);
            cell.clear();
        } else {
            cell += ch;
        }
    }
    // Text after the last semicolon is reported and left out of the result. EXPECT is used since
    // ASSERT would need a function returning void.
    EXPECT_TRUE(cell.empty()) << "line does not end with ';': " << line;
    return cells;
}

}  // namespace bdltest
