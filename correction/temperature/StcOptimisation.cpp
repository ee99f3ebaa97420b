/*
 * Fits the nine temperature parameters with a Levenberg-Marquardt solver, or only evaluates the
 * current model when no fit is wanted. On both paths the results reach the detections through
 * update_used_xyz. After a successful fit the driver also receives the status, covariance, rank
 * and RMS, and last of all the new model. The solver reports its iterations to iterationHook,
 * which can ask it to stop.
 */
#include <log4cplus/loggingmacros.h>

#include <iomanip>
#include <sstream>
#include <stdexcept>

#include "correction/temperature/STCCostFun.h"
#include "correction/temperature/StereoTCompensationDriver.h"
#include "correction/temperature/ThermoKitError.h"
#include "library/processing/math/LMMinPack.h"

namespace ttool {

namespace detail {

// Each element right-aligned in 14 characters, fixed, 6 decimals; the
// stream's format is restored.
std::ostream& printVector(std::ostream& os, const Vector& v)
{
    // setw applies to one output only, but fixed, right and the precision would persist, so flags
    // and precision are saved here.
    const std::ios_base::fmtflags flags = os.flags();
    const std::streamsize precision = os.precision();
    for (unsigned i = 0; i < v.size(); ++i)
        os << std::right << std::setw(14) << std::fixed << std::setprecision(6) << v[i];
    os.flags(flags);
    os.precision(precision);
    return os;
}

std::ostream& printStatus(std::ostream& os, const OpStatus& s)
{
    return os << "(" << s.get<0>() << " " << s.get<1>() << " " << s.get<2>() << " " << s.get<3>()
              << ")";
}

}  // namespace detail

namespace {

bool iterationHook(const LMSolver& solver)
{
    auto* driver = static_cast<StereoTCompensationDriver*>(solver.getCallBackArg());
    if (driver->callback()) {
        // A callback that returns false requests the stop. Without a callback the hook only logs,
        // but a stop requested elsewhere on the driver still takes effect through the return
        // value.
        driver->request_stop(!driver->callback()(solver.getNbIter(), solver.getCurRMS()));
    } else if (g_thermoKitLogger.isEnabledFor(log4cplus::INFO_LOG_LEVEL)) {
        LOG4CPLUS_INFO(g_thermoKitLogger, "NonLinear Solver Iter# "
                                              << solver.getNbIter()
                                              << " Current RMS = " << solver.getCurRMS());
    }
    return !driver->request_stop();
}

}  // namespace

void StereoTCompensationDriver::optimisation(bool optimise)
{
    detail::STCCostFun cost(*this);
    // model[0] and model[1] are the reference temperatures; the nine parameters are model[2] to
    // model[10].
    const Vector p0 = temp_model_.model(2, 9);
    if (!optimise) {
        // Initial and final model are the same here, so the first and third residual norms come
        // out equal.
        cost.update_used_xyz(p0, p0, Vector(9));
        LOG4CPLUS_INFO(g_thermoKitLogger, "Temp. model estimation: Not done"
                                              << "\n XYZ#         = " << cost.xyz_count()
                                              << "\n XYZ RMS      = " << cost.xyz_rms(p0));
        return;
    }
    LMMinPack solver;
    solver.setCostFun(&cost);
    solver.setInitVecSol(p0);
    solver.setCallBackFcn(&iterationHook);
    solver.setCallBackArg(this);
    // This is 2^-26, the square root of the double precision epsilon.
    solver.setTolerance(1.4901161193847656e-08);
    solver.solve();
    // A failed fit throws before any result is stored, so the status, covariance and model keep
    // their former values.
    if (solver.getEndFlag() != 0) throw std::runtime_error("NonLinear temperature solver failed");
    const OpStatus status(cost.getNbEquations(), 0u, solver.getRMSBefore(), solver.getRMSAfter());
    impl_->states[op_temp_model] = status;
    const double seuw = solver.getSEUWAfter();
    cov_ = solver.getCov();
    // The covariance is scaled by the variance of unit weight: seuw = 0.5 multiplies each element
    // by 0.25.
    cov_ *= seuw * seuw;
    rank_ = solver.getJacRank();
    final_rms_ = solver.getRMSAfter();
    const Vector solution = solver.getVecSol();
    cost.update_used_xyz(p0, solution, Vector(9));
    // Both XYZ RMS values in this report are computed with the mask left by the fit, so they cover
    // the same observations.
    if (g_thermoKitLogger.isEnabledFor(log4cplus::INFO_LOG_LEVEL)) {
        std::ostringstream os;
        os << "Temp. model estimation: ";
        detail::printStatus(os, status);
        os << "\n Temp. Ref. Cam#0    = " << temp_model_.model[0]
           << "\n Temp. Max. Cam#0    = " << max_temp_cam_0()
           << "\n Temp. Ref. Cam#1    = " << temp_model_.model[1]
           << "\n Temp. Max. Cam#1    = " << max_temp_cam_1() << "\n Temp. Model Before  = ";
        detail::printVector(os, p0) << "\n Temp. Model After   = ";
        detail::printVector(os, solution) << "\n Temp. Model Sigma   = ";
        detail::printVector(os, temp_model_sig())
            << "\n Rank                = " << rank()
            << "\n Iter#               = " << solver.getNbIter()
            << "\n XYZ RMS Before      = " << cost.xyz_rms(p0)
            << "\n XYZ RMS After       = " << cost.xyz_rms(solution)
            << "\n Unit. Weight. Std   = " << seuw
            << "\n Opt. Stop           = " << solver.getEndReason();
        LOG4CPLUS_INFO(g_thermoKitLogger, os.str());
    }
    // The model is replaced last because the cost function reads it for parameters that are not
    // estimated, and the evaluations above must still see the starting values.
    temp_model_.model(2, solution);
}

}  // namespace ttool
