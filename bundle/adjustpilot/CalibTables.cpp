/*
 * Validates the lists given to a calibration or reconstruction, joins them into one variable list,
 * and logs tables of values and sigmas after the run. The collection checks throw at the first bad
 * element, and the functions that join lists run them first. The table functions read the
 * covariance matrices held by the variables, so they belong after the solver's results have been
 * stored.
 */
#include "bundle/adjustpilot/CalibTables.h"

#include <log4cplus/logger.h>

#include <algorithm>
#include <cmath>

#include "bundle/adjustpilot/AdjustPilotError.h"
#include "bundle/adjustpilot/ControllerLog.h"
#include "bundle/adjuststore/Camera.h"
#include "bundle/adjuststore/FrameTx.h"
#include "bundle/adjuststore/Object3D.h"
#include "bundle/adjuststore/Observation.h"
#include "bundle/adjuststore/RigidTx.h"
#include "bundle/adjuststore/SensorTx.h"

namespace bctrl {

namespace {

constexpr double kCalibTablesRadToDeg = 57.29577951308232;

// Turns six pose values into a table row, the first three from radians to degrees. For variances
// the root comes first, since the factor applies to radians and not to their squares: 0.0001 gives
// 0.01, then about 0.573 degrees.
std::vector<double> poseRow(const Vector& v, bool sqrtFirst)
{
    std::vector<double> row(6);
    for (int k = 0; k < 6; ++k) {
        row[k] = sqrtFirst ? std::sqrt(v[k]) : v[k];
        if (k < 3) row[k] *= kCalibTablesRadToDeg;
    }
    return row;
}

}  // namespace

void checkSensorTxColl(const bdl::ParamsColl& sensors)
{
    // A null element fails too, because dynamic_cast gives null for it.
    for (const bdl::Parameter* p : sensors)
        if (!dynamic_cast<const bdl::SensorTx*>(p))
            BCTRL_THROW("Invalid object type in SensorTx collection");
}

void checkObject3DColl(const bdl::ParamsColl& objects)
{
    for (const bdl::Parameter* p : objects)
        if (!dynamic_cast<const bdl::Object3D*>(p))
            BCTRL_THROW("Invalid object type in object3D collection");
}

void checkNoTemperatureFlags(const bdl::RigidTx& rigid)
{
    bool any = false;
    // Flags 0 to 5 may be set freely; flag 7 alone is enough to throw.
    for (unsigned int i = 6; i < 24; ++i) any = any || rigid.getEstimFlag(i);
    if (any)
        BCTRL_THROW(
            "Invalid rigidTx estim flags, controler can't be used for temperature calibration");
}

bool isFlagBlockClear(const std::vector<bool>& flags, int block)
{
    const std::size_t first = block == 0 ? 0 : 10;
    const std::size_t last = block == 0 ? std::min<std::size_t>(10, flags.size()) : flags.size();
    // The first test keeps the unsigned subtraction from wrapping: with 5 flags, block 1 would run
    // from 10 to 5. With 15 flags it holds only five, so it is not clear.
    if (last < first || last - first != 10) return false;
    for (std::size_t i = first; i < last; ++i)
        if (flags[i]) return false;
    return true;
}

bool selectLightMode(const std::vector<bool>& flags, int& mode)
{
    const bool clear0 = isFlagBlockClear(flags, 0), clear1 = isFlagBlockClear(flags, 1);
    // With 20 flags and only flag 12 set, block 0 is clear and block 1 is not, so mode becomes 1.
    // On a false return, mode keeps its old value.
    if (clear0 == clear1) return false;
    mode = clear0 ? 1 : 0;
    return true;
}

void checkObsLightMode(const bdl::ParamsColl& models, int mode)
{
    for (const bdl::Parameter* p : models) {
        const auto* obs = dynamic_cast<const bdl::Observation*>(p);
        // Models that are not observations are skipped, not rejected.
        if (obs && obs->getLightMode() != mode)
            BCTRL_THROW("Invalid LightMode for observation " + obs->getIdentity());
    }
}

void checkFrameTxColl(const bdl::ParamsColl& frames, const bdl::Camera* camera)
{
    for (const bdl::Parameter* p : frames)
        if (!dynamic_cast<const bdl::FrameTx*>(p))
            BCTRL_THROW("Invalid object type in FrameTx collection");
    // A second pass, so that every element is known to be a FrameTx before static_cast, which
    // checks nothing at run time.
    for (const bdl::Parameter* p : frames)
        if (static_cast<const bdl::FrameTx*>(p)->getCamera() != camera)
            BCTRL_THROW("Invalid link from FrameTx to camera");
}

CameraCalibVars cameraCalibVars(const bdl::ParamsColl& models, const bdl::ParamsColl& objects,
                                const bdl::ParamsColl& frames, bdl::Camera* camera)
{
    if (!camera) BCTRL_THROW("Invalid camera pointer");
    checkObject3DColl(objects);
    checkFrameTxColl(frames, camera);
    CameraCalibVars vars;
    if (!selectLightMode(camera->getEstimFlags(), vars.lightMode))
        BCTRL_THROW("Invalid camera estim flags, need IR or Visible mode");
    // Read before the solver changes the camera, to fill the Init row later; needs the light mode
    // chosen just above.
    vars.initValues = camera->getParams(vis::LightMode(vars.lightMode));
    checkObsLightMode(models, vars.lightMode);
    vars.params = frames;
    vars.params.insert(vars.params.end(), objects.begin(), objects.end());
    vars.params.push_back(camera);
    return vars;
}

bdl::ParamsColl rigidTxCalibVars(const bdl::ParamsColl& sensors, bdl::RigidTx* rigid)
{
    checkSensorTxColl(sensors);
    if (!rigid) BCTRL_THROW("Invalid rigidTx pointer");
    checkNoTemperatureFlags(*rigid);
    bdl::ParamsColl params(sensors);
    params.push_back(rigid);
    return params;
}

bdl::ParamsColl reconstVars(const bdl::ParamsColl& objects, const bdl::ParamsColl& sensors)
{
    checkObject3DColl(objects);
    checkSensorTxColl(sensors);
    // Poses go first although the objects are the first argument: objects O1, O2 and pose S1 give
    // S1, O1, O2.
    bdl::ParamsColl params(sensors);
    params.insert(params.end(), objects.begin(), objects.end());
    return params;
}

void logRigidTxTable(const Vector& initialValues, const bdl::RigidTx& rigid)
{
    const std::vector<double> before = poseRow(initialValues, false);
    const std::vector<double> after = poseRow(rigid.getParams(bdl::RigidTx::RigidParams), false);
    const Matrix& cov = rigid.getCovMatrix();
    Vector diag(6);
    // Variances of the six pose values; the covariance matrix must be at least 6 by 6.
    for (int k = 0; k < 6; ++k) diag[k] = cov[k][k];
    const std::vector<double> sigma = poseRow(diag, true);
    logInfoLine("RigidTx parameters : ");
    logInfoLine(tableRow(
        "", std::vector<std::string>{"Chi (deg)", "Beta (deg)", "Alpha (deg)", "Tx", "Ty", "Tz"}));
    logInfoLine(tableRow("Before", before));
    logInfoLine(tableRow("After", after));
    logInfoLine(tableRow("Sigma", sigma));
}

void logCameraTable(const bdl::Camera& camera, int lightMode, const Vector& initialValues)
{
    const char* word = lightMode == 1 ? "Visible" : "IR";
    const Vector estim = camera.getParams(vis::LightMode(lightMode));
    const Matrix& cov = camera.getCovMatrix();
    // The covariance spans both modes, while the value vectors hold one. For k = 2 the sigma of Cu
    // comes from cov[12][12] in mode 1 and from cov[2][2] in mode 0.
    const int first = lightMode == 1 ? 10 : 0;
    std::vector<double> init(10), est(10), sigma(10);
    for (int k = 0; k < 10; ++k) {
        init[k] = initialValues[k];
        est[k] = estim[k];
        sigma[k] = std::sqrt(cov[first + k][first + k]);
    }
    logInfoLine("Parameters for camera " + camera.getIdentity() + " with LightMode " + word);
    logInfoLine(tableRow(
        "", std::vector<std::string>{"Au", "Av", "Cu", "Cv", "Af", "K1", "K2", "K3", "P1", "P2"}));
    logInfoLine(tableRow("Init : ", init));
    logInfoLine(tableRow("Estim : ", est));
    logInfoLine(tableRow("Sigma : ", sigma));
}

}  // namespace bctrl
