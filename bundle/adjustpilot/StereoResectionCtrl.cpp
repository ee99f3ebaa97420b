/*
 * Refines the pose of a stereo sensor, the single variable of the bundle, and logs it with its two
 * frames before and after. setDataColl finds the frames through the observations, checks that they
 * come from cameras "0" and "1", and stores them by camera so that the log order is fixed. The
 * pose and both frames are kept as plain pointers and must outlive the logging.
 */
#include "bundle/adjustpilot/StereoResectionCtrl.h"

#include <sstream>

#include "bundle/adjustpilot/AdjustPilotError.h"
#include "bundle/adjustpilot/ControllerLog.h"
#include "bundle/adjuststore/Camera.h"
#include "bundle/adjuststore/FrameTx.h"
#include "bundle/adjuststore/SensorTx.h"

namespace bctrl {

namespace {

void writeBlock(std::ostream& out, const char* title, const bdl::Parameter& p)
{
    out << title << p.getIdentity() << '\n';
    writeValueList(out, p);
    out << '\n';
}

}  // namespace

StereoResectionCtrl::StereoResectionCtrl()
{
    bundleType = "Resection for stereo camera sensor";
}

StereoResectionCtrl::~StereoResectionCtrl() = default;

void StereoResectionCtrl::setDataColl(bdl::ParamsColl& models, bdl::SensorTx* sensorTx)
{
    _pSensorTx = sensorTx;
    const bdl::ParamsColl vars{sensorTx};
    bdl::ParamsColl frames;
    getFrameTxColl(models, vars, frames);
    // Must come before front() and back(): these are undefined on an empty list, and with a single
    // frame both would give the same one.
    if (frames.size() != 2)
        BCTRL_THROW(
            "Need observations in two frames (and only two frames) to compute stereo resection");
    const auto* first = static_cast<bdl::FrameTx*>(frames.front());
    const auto* second = static_cast<bdl::FrameTx*>(frames.back());
    if (!first->getCamera() || !second->getCamera())
        BCTRL_THROW("Invalid link from frameTx to camera");
    const std::string& id0 = first->getCamera()->getId();
    const std::string& id1 = second->getCamera()->getId();
    if ((id0 != "0" && id0 != "1") || (id1 != "0" && id1 != "1"))
        BCTRL_THROW("Invalid camera id, should be 0 or 1");
    // Together with the check above, this leaves one "0" and one "1", so testing id0 alone is
    // enough to assign the frames below.
    if (id0 == id1) BCTRL_THROW("Stereo frameTx pair camera id should differ");
    auto* a = static_cast<bdl::FrameTx*>(frames.front());
    auto* b = static_cast<bdl::FrameTx*>(frames.back());
    // Frames may arrive in either order: if the first has camera "1", then id0 is "1", _pFrameTx0
    // gets b and _pFrameTx1 gets a.
    _pFrameTx0 = id0 == "0" ? a : b;
    _pFrameTx1 = id0 == "0" ? b : a;
    init(vars, models, frames);
}

void StereoResectionCtrl::logInfoBefore() const
{
    BaseCtrl::logInfoBefore();
    std::ostringstream out;
    // With scientific format and precision 5, a double such as 0.00123 is written as 1.23000e-03,
    // which keeps small angles and large translations equally readable.
    out.setf(std::ios::scientific, std::ios::floatfield);
    out.precision(5);
    writeBlock(out, "Init parameters for ", *_pSensorTx);
    out << '\n';
    writeBlock(out, "Init parameters for ", *_pFrameTx0);
    out << '\n';
    writeBlock(out, "Init parameters for ", *_pFrameTx1);
    logInfoLine(out.str());
}

void StereoResectionCtrl::logInfoAfter() const
{
    BaseCtrl::logInfoAfter();
    std::ostringstream out;
    out.setf(std::ios::scientific, std::ios::floatfield);
    out.precision(5);
    writeBlock(out, "Final parameters for ", *_pSensorTx);
    out << "Diagonal for associated covariance matrix\n";
    // A covariance is written for the pose alone, since the frames are derived from it and not
    // estimated themselves.
    writeCovDiagonal(out, *_pSensorTx);
    out << "\n\n";
    writeBlock(out, "Final parameters for ", *_pFrameTx0);
    out << '\n';
    writeBlock(out, "Final parameters for ", *_pFrameTx1);
    logInfoLine(out.str());
}

}  // namespace bctrl
