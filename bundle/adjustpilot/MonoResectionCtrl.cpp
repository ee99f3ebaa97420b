/*
 * Refines one frame transformation by giving it to the base controller as the only variable, and
 * adds its values to the log before and after the run.
 */
#include "bundle/adjustpilot/MonoResectionCtrl.h"

#include <sstream>

#include "bundle/adjustpilot/ControllerLog.h"
#include "bundle/adjuststore/FrameTx.h"

namespace bctrl {

MonoResectionCtrl::MonoResectionCtrl()
{
    bundleType = "Resection for mono camera sensor";
}

MonoResectionCtrl::~MonoResectionCtrl() = default;

void MonoResectionCtrl::setDataColl(bdl::ParamsColl& models, bdl::FrameTx* frame)
{
    // Kept for the two log methods, which read the frame directly, so it must outlive the run.
    _pFrameTx = frame;
    const bdl::ParamsColl vars{frame};
    init(vars, models);
}

void MonoResectionCtrl::logInfoBefore() const
{
    BaseCtrl::logInfoBefore();
    std::ostringstream out;
    out.setf(std::ios::scientific, std::ios::floatfield);
    out.precision(5);
    out << "Init parameters for " << _pFrameTx->getIdentity() << '\n';
    writeValueList(out, *_pFrameTx);
    out << "\n\n";
    logInfoLine(out.str());
}

void MonoResectionCtrl::logInfoAfter() const
{
    // The base report comes first; the frame then holds the refined values, and its covariance
    // diagonal is written with them.
    BaseCtrl::logInfoAfter();
    std::ostringstream out;
    out.setf(std::ios::scientific, std::ios::floatfield);
    out.precision(5);
    out << "Final parameters for " << _pFrameTx->getIdentity() << '\n';
    writeValueList(out, *_pFrameTx);
    out << "\nDiagonal for associated covariance matrix\n";
    writeCovDiagonal(out, *_pFrameTx);
    out << '\n';
    logInfoLine(out.str());
}

}  // namespace bctrl
