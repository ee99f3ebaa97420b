// Rows of the detection data log written by the measurement processor.

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <boost/array.hpp>
#include <iomanip>
#include <map>
#include <sstream>

#include "bodies/stiffset/Stiffset.h"
#include "detection/OmbrelDetection.h"
#include "frame/RBCoordSystem.h"
#include "library/processing/math/Euler.h"
#include "library/processing/math/MatrixR.h"
#include "server/conductor/ConductorNames.h"
#include "server/conductor/OmbrelSurvey.h"
#include "server/conductor/modules/DetectorSP.h"
#include "support/tracer/ScopeTrace.h"

namespace {

// The detection logs' names are fixed: each logger is looked up once (a
// logger stays the same object for the process's life).
const log4cplus::Logger& detectionLogger(OmbrelSurvey::LogSubItem sub)
{
    // Both loggers are looked up on the first call, whichever one is asked for, so the names
    // OmbrelSurvey gives at that moment stay in use afterwards.
    static const log4cplus::Logger data = log4cplus::Logger::getInstance(
        OmbrelSurvey::getInstance().getLoggerName(OmbrelSurvey::DETECTION, OmbrelSurvey::DATA));
    static const log4cplus::Logger status = log4cplus::Logger::getInstance(
        OmbrelSurvey::getInstance().getLoggerName(OmbrelSurvey::DETECTION, OmbrelSurvey::STATUS));
    return sub == OmbrelSurvey::DATA ? data : status;
}

// Characters per column, without the semicolon that logRow adds. Changing one number shifts all
// later columns of a row for whoever reads the log by position.
int widthOf(int column)
{
    if (column == 6) return 16;
    if (column == 31 || column == 32) return 6;
    return 15;
}

Vector tipOf(const MatrixTH& pose, const Vector& tip, bool point)
{
    // A point is turned and then shifted by the pose; a direction is only turned. With no rotation
    // and a pose at (10, 0, 0), the tip (0, 0, 5) becomes (10, 0, 5) as a point and stays (0, 0,
    // 5) as a direction.
    Vector out = pose.getMatrixRot() * tip;
    if (point) out += pose.getVectorPos();
    return out;
}

}  // namespace

std::string DetectorSP::number(double value, int decimals)
{
    std::ostringstream out;
    // Fixed notation keeps exponents out of the log: 1.5 becomes 1.500 with the default three
    // decimals.
    out << std::fixed << std::setprecision(decimals) << value;
    return out.str();
}

std::string DetectorSP::logRow(const Cells& cells, int nColumns)
{
    // The cells may come in any order. If a column is given twice the first one counts, since the
    // map keeps the entry it has, and a cell beyond nColumns is not reached by the loop.
    std::map<int, std::string> byColumn(cells.begin(), cells.end());
    std::ostringstream out;
    out << std::left;
    for (int c = 1; c <= nColumns; ++c) {
        const auto it = byColumn.find(c);
        // The width must be set again for each cell because the stream drops it after one output,
        // while std::left stays. It is a minimum: a longer text is not cut and pushes the later
        // columns to the right. A row of 4 columns with short texts has 4 * (15 + 1) = 64
        // characters.
        out << std::setw(widthOf(c)) << (it == byColumn.end() ? std::string() : it->second) << ';';
    }
    return out.str();
}

bool DetectorSP::dataLogOn()
{
    // With its file and console off the data log has nowhere to write.
    const log4cplus::Logger& data = detectionLogger(OmbrelSurvey::DATA);
    return data.isEnabledFor(log4cplus::INFO_LOG_LEVEL) && OmbrelSurvey::hasOutput(data);
}

void DetectorSP::writeRow(const std::string& row)
{
    // forcedLog does not look at the logger's level, so the callers test dataLogOn() before they
    // build a row.
    detectionLogger(OmbrelSurvey::DATA).forcedLog(log4cplus::INFO_LOG_LEVEL, row, __FILE__,
                                                  __LINE__);
}

void DetectorSP::logShotMode() const
{
    SCOPE_TRACE(t_, g_conductorLogger, "DetectorSP::logShotMode()");
    // Needs the engine's logs switched on as well, unlike logProbeEvent() and logTip(), which ask
    // the data logger alone.
    if (!_detector.areLogsEnabled() || !dataLogOn()) return;
    writeRow(logRow({{3, modeText()}}, 40));
}

void DetectorSP::logProbeEvent(bool cancel) const
{
    SCOPE_TRACE(t_, g_conductorLogger, "DetectorSP::logProbeEvent(" << cancel << ")");
    if (!dataLogOn()) return;
    writeRow(logRow({{3, "BUTTON"}, {6, cancel ? "CANCEL" : "VALIDATE"}}, 49));
}

void DetectorSP::logTip(std::string sName, Vector& position, Vector& direction) const
{
    SCOPE_TRACE(t_, g_conductorLogger, "DetectorSP::logTip(sName= " << sName << ", ...)");
    if (dataLogOn())
        writeRow(logRow({{3, "TIP"},
                         {5, sName},
                         {6, "Position"},
                         {33, number(position[0])},
                         {34, number(position[1])},
                         {35, number(position[2])}},
                        49));
    if (dataLogOn())
        writeRow(logRow({{3, "TIP"},
                         {5, sName},
                         {6, "Direction"},
                         {33, number(direction[0])},
                         {34, number(direction[1])},
                         {35, number(direction[2])}},
                        41));
}

void DetectorSP::logDetectionStatus(unsigned long id)
{
    SCOPE_TRACE(t_, g_conductorLogger, "DetectorSP::logDetectionStatus(" << id << ")");
    // The status logger decides here whether the rows are wanted, yet they go to the data logger,
    // so both must take info.
    if (!detectionLogger(OmbrelSurvey::STATUS).isEnabledFor(log4cplus::INFO_LOG_LEVEL)) return;
    if (!_detector.areLogsEnabled() || !_bProbeDetected) return;
    if (rfToDetect() && !_bRfDetected) return;
    // back() needs at least one pose. The tip logged below comes from the latest pose of the
    // series, not from an average.
    if (_probePoses.empty()) return;
    const MatrixTH& pose = _probePoses.back();
    const Vector pos = tipOf(pose, _tipPos, true);
    const Vector dir = tipOf(pose, _tipDir, false);
    if (dataLogOn())
        writeRow(logRow({{3, modeText()},
                         {5, "Tip -"},
                         {6, "Position"},
                         {33, number(pos[0])},
                         {34, number(pos[1])},
                         {35, number(pos[2])}},
                        49));
    if (dataLogOn())
        writeRow(logRow({{3, modeText()},
                         {5, "Tip -"},
                         {6, "Direction"},
                         {33, number(dir[0])},
                         {34, number(dir[1])},
                         {35, number(dir[2])}},
                        41));
}

void DetectorSP::logDetailledDetectionInfo(unsigned long id)
{
    SCOPE_TRACE(t_, g_conductorLogger, "DetectorSP::logDetailledDetectionInfo(" << id << ")");
    if (!_detector.areLogsEnabled() || !dataLogOn()) return;
    std::bitset<4> bits;
    // Zeroed, and bits starts cleared too, so a missing probe body is written as Not Identified
    // without a position.
    boost::array<double, 6> p{};
    if (_pProbeRb) {
        unsigned int nb = 0;
        std::vector<std::bitset<7>> targets;
        bits = _detector.getRbDetection(_pProbeRb->getId(), nb, p, targets);
    }
    // The first failed test names the row, so the order matters: with bit 0 and bit 1 set, a good
    // direction and bits 2 and 3 clear, the text is Out Of Z Limits and the volume is not
    // mentioned.
    const char* text = !bits[0]        ? "Not Identified"
                       : !_bProbeDirOk ? "Bad Direction"
                       : !bits[1]      ? "Bad Rms"
                       : !bits[3]      ? "Out Of Z Limits"
                       : !bits[2]      ? "Out Of Volume"
                                       : "Identified";
    Cells cells{{1, std::to_string(id)}, {3, modeText()}, {4, "Probe"}, {5, "All"}, {6, text}};
    if (bits[0]) {
        const Vector pos = tipOf(MatrixTH(p[0], p[1], p[2], p[3], p[4], p[5]), _tipPos, true);
        cells.insert(cells.end(),
                     {{33, number(pos[0])}, {34, number(pos[1])}, {35, number(pos[2])}});
    }
    writeRow(logRow(cells, 40));
}

void DetectorSP::logComputedTip(std::size_t index, const MatrixTH& pose, const Vector& pos,
                                const Vector& dir) const
{
    const std::string name = "Tip " + std::to_string(index);
    if (dataLogOn()) {
        // The position row also carries the pose passed in with the tip: the angles in columns 44
        // to 46 with six decimals and the translation in 47 to 49 with three.
        const Euler e = pose.getEuler();
        const Vector t = pose.getVectorPos();
        writeRow(logRow({{3, modeText()},
                         {5, name},
                         {6, "Position"},
                         {33, number(pos[0])},
                         {34, number(pos[1])},
                         {35, number(pos[2])},
                         {44, number(e.getRoulis(), 6)},
                         {45, number(e.getTangage(), 6)},
                         {46, number(e.getLacet(), 6)},
                         {47, number(t[0])},
                         {48, number(t[1])},
                         {49, number(t[2])}},
                        49));
    }
    if (dataLogOn())
        writeRow(logRow({{3, modeText()},
                         {5, name},
                         {6, "Direction"},
                         {33, number(dir[0])},
                         {34, number(dir[1])},
                         {35, number(dir[2])}},
                        49));
}

void DetectorSP::logResult(double rms, int nbOutliers) const
{
    // Columns 50 and 51, the rms and the outlier count, are filled in the position row; the
    // direction row has the same 51 columns and leaves them blank.
    if (dataLogOn())
        writeRow(logRow({{3, modeText()},
                         {5, "Tip Out"},
                         {6, "Position"},
                         {33, number(_measPos[0])},
                         {34, number(_measPos[1])},
                         {35, number(_measPos[2])},
                         {50, number(rms)},
                         {51, std::to_string(nbOutliers)}},
                        51));
    if (dataLogOn())
        writeRow(logRow({{3, modeText()},
                         {5, "Tip Out"},
                         {6, "Direction"},
                         {33, number(_measDir[0])},
                         {34, number(_measDir[1])},
                         {35, number(_measDir[2])}},
                        51));
}
