#pragma once

#include <boost/shared_ptr.hpp>
#include <set>
#include <string>
#include <vector>

class Vector;

namespace rc {
class ResidualCorrection;
}
namespace ttool {
class CorrectTemperatureUV;
}

namespace sbc {

class RodGaugeCtrl;
class ScaleBar;
class Tgt2DLocalizer;

// What the calibration server hands to its status report.
struct CalibStatusInputs {
    const RodGaugeCtrl* ctrl = nullptr;
    const std::set<const ScaleBar*>* usedScaleBars = nullptr;
    const Vector* camParams0 = nullptr;
    const Vector* camParams1 = nullptr;
    const Vector* stereoParams = nullptr;  // empty before the 3D set-up
    const Tgt2DLocalizer* tgtLoc0 = nullptr;
    int subPixelMode = 0;
    boost::shared_ptr<ttool::CorrectTemperatureUV> tempCorr0, tempCorr1;
    boost::shared_ptr<rc::ResidualCorrection> resCorr0, resCorr1;
};

// Lines of the data log: the column header, then one record per observation
// of the controller.
std::vector<std::string> calibDataLines(const RodGaugeCtrl& ctrl);
// Lines of the status report. Values that exist only after a successful
// estimation are read only then.
std::vector<std::string> calibStatusLines(const CalibStatusInputs& in);

// Each line one INFO event on "RodGauge.RodGaugeServer.2DData" and
// "RodGauge.RodGaugeServer.CalibStatus", looked up at each call; the lines
// are gathered even when the logger is off.
void logCalibData(const RodGaugeCtrl& ctrl);
void logCalibStatus(const CalibStatusInputs& in);

// The name of a sub-pixel mode in the report.
std::string subPixelModeName(int mode);

}  // namespace sbc
