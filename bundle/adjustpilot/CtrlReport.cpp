/*
 * Works out the figures and log records that controllers report on a data set, and finds the frame
 * transformations that belong to a given list of poses. countOutliers and obsPoint3DRms pick
 * models by run-time type and leave the arithmetic to bdl functions. logBefore and logAfter write
 * multi-line records with one row per class name. Nothing is kept between calls.
 */
#include "bundle/adjustpilot/CtrlReport.h"

#include <log4cplus/logger.h>

#include <cstdint>
#include <iomanip>
#include <set>
#include <sstream>
#include <unordered_set>

#include "bundle/adjustpilot/AdjustPilotError.h"
#include "bundle/adjustsolve/DataSet.h"
#include "bundle/adjuststore/FrameTx.h"
#include "bundle/adjuststore/Model.h"
#include "bundle/adjuststore/ObsPoint3D.h"
#include "bundle/adjuststore/Observation.h"
#include "bundle/adjuststore/SensorTx.h"
#include "bundle/adjuststore/VarColl.h"
#include "library/processing/math/Vector.h"

namespace bctrl {
namespace report {

namespace {

// Not applicable: the outlier cell of a class that is not all observations.
constexpr uint32_t kNotApplicable = 0xFFFFFFFFu;

// Skips the level test, so callers must make it first. Each record carries this function's file
// and line, not the caller's.
void info(const std::string& text)
{
    g_AdjustPilotLogger.forcedLog(log4cplus::INFO_LOG_LEVEL, text, __FILE__, __LINE__);
}

[[noreturn]] void fail(const char* file, int line, const std::string& message)
{
    throw AdjustPilotError(line, file, message, &g_AdjustPilotLogger, 40000);
}

}  // namespace

unsigned int countOutliers(const opt::DataSet& dataSet)
{
    bdl::MdlColl observations;
    for (bdl::Model* model : dataSet.getMdlColl())
        if (dynamic_cast<const bdl::Observation*>(model)) observations.push_back(model);
    return bdl::countNbWithFlag(observations, 2, true);
}

// Computes both directions and returns one, so direction must be 0 or 1; asking for U and then V
// does the work twice.
double obsPoint3DRms(const opt::DataSet& dataSet, unsigned int direction)
{
    bdl::MdlColl points;
    for (bdl::Model* model : dataSet.getMdlColl())
        if (dynamic_cast<const bdl::ObsPoint3D*>(model)) points.push_back(model);
    Vector rms(2, Vector::ZERO);
    bdl::computeDirRMS(points, rms);
    return rms[direction];
}

void collectFrameTx(const bdl::ParamsColl& models, const bdl::ParamsColl& sensorTxs,
                    bdl::ParamsColl& frames, const char* file)
{
    // Empties the result first, so frames must not be the same object as models or sensorTxs. If a
    // check below throws, the earlier contents are gone.
    frames.clear();
    for (const bdl::Parameter* p : models)
        if (!dynamic_cast<const bdl::Model*>(p))
            fail(file, __LINE__, "Invalid objectType in model collection");
    for (const bdl::Parameter* p : sensorTxs)
        if (!dynamic_cast<const bdl::SensorTx*>(p))
            fail(file, __LINE__, "Invalid objectType in sensorTx collection");

    // The set finds repeats; the vector keeps the order of first appearance, which an
    // unordered_set would lose.
    std::vector<const bdl::FrameTx*> distinct;
    std::unordered_set<const bdl::FrameTx*> seen;
    for (const bdl::Parameter* p : models) {
        const auto* obs = dynamic_cast<const bdl::Observation*>(p);
        if (!obs) continue;
        const bdl::FrameTx* frame = obs->getFrameTx();
        if (!frame) fail(file, __LINE__, "Invalid link from Observation to FrameTx");
        // insert reports true only for a new frame. Observations on F1, F2, F1 leave F1, F2; if
        // sensorTxs holds only the pose of F1, frames ends as F1.
        if (seen.insert(frame).second) distinct.push_back(frame);
    }
    // Holds addresses, so a pose matches by identity and not by equal values.
    const std::unordered_set<const bdl::Parameter*> poses(sensorTxs.begin(), sensorTxs.end());
    for (const bdl::FrameTx* frame : distinct) {
        const bdl::SensorTx* pose = frame->getSensorTx();
        // A frame with no pose is an error, whereas one whose pose is not listed is just left out.
        if (!pose) fail(file, __LINE__, "Invalid link from FrameTx to SensorTx");
        // The container owns the frames; the update list writes into them.
        if (poses.count(pose)) frames.push_back(const_cast<bdl::FrameTx*>(frame));
    }
}

void logBefore(const opt::DataSet& dataSet, const std::string& bundleType)
{
    // Needed because info logs at any level setting; it also saves building the text.
    if (!g_AdjustPilotLogger.isEnabledFor(log4cplus::INFO_LOG_LEVEL)) return;
    {
        std::ostringstream text;
        // The row of dashes is as long as the title, 31 characters, so a changed title needs a
        // changed count.
        text << "Starting optimisation process : \n"
             << std::string(31, '-') << " \n"
             << "Bundle type : " << bundleType << "\n";
        info(text.str());
    }
    std::set<std::string> names;
    {
        std::ostringstream text;
        text << "Input Models : \n";
        dataSet.getMdlClassNames(names);
        // A std::set iterates in sorted order, so the rows come out sorted by class name.
        for (const std::string& name : names)
            text << std::left << std::setw(20) << name << dataSet.getMdlColl(name).size() << "\n";
        text << "\n";
        info(text.str());
    }
    {
        std::ostringstream text;
        text << "Input Variables : \n";
        dataSet.getVarClassNames(names);
        for (const std::string& name : names)
            text << std::left << std::setw(20) << name << dataSet.getVarColl(name).size() << "\n";
        text << "\n";
        info(text.str());
    }
}

void logAfter(const opt::DataSet& dataSet, double rmsU, double rmsV, double solverTime)
{
    if (!g_AdjustPilotLogger.isEnabledFor(log4cplus::INFO_LOG_LEVEL)) return;
    {
        std::ostringstream text;
        text << "Optimisation process ended : \n" << std::string(28, '-') << " \n";
        info(text.str());
    }
    {
        std::ostringstream text;
        // Left alignment lasts for the whole stream, but setw covers just the next item, so the
        // numbers follow unpadded.
        text << std::left << std::setw(20) << "RmsU :" << rmsU << "\n"
             << std::setw(20) << "RmsV :" << rmsV << "\n"
             << std::setw(20) << "Solver Time :" << solverTime << "\n";
        info(text.str());
    }
    std::set<std::string> names;
    {
        std::ostringstream text;
        text << std::left << std::setw(20) << "Input Models : " << std::setw(15) << "NotUsable"
             << std::setw(15) << "Outlier" << std::setw(15) << "Total"
             << "\n";
        dataSet.getMdlClassNames(names);
        for (const std::string& name : names) {
            const bdl::MdlColl& models = dataSet.getMdlColl(name);
            // Starts true, so an empty class is treated as observations and gets a count. One
            // model of another type makes the outlier cell not applicable for the whole class.
            bool observations = true;
            for (const bdl::Model* model : models)
                observations = observations && dynamic_cast<const bdl::Observation*>(model);
            const uint32_t outliers =
                observations ? bdl::countNbWithFlag(models, 2, true) : kNotApplicable;
            // NotUsable counts the models whose flag 1 is false. An outlier cell that does not
            // apply prints as 4294967295.
            text << std::setw(20) << name << std::setw(15) << bdl::countNbWithFlag(models, 1, false)
                 << std::setw(15) << outliers << std::setw(15) << models.size() << "\n";
        }
        text << "\n";
        info(text.str());
    }
    {
        std::ostringstream text;
        text << std::left << std::setw(20) << "Input Variables : " << std::setw(15)
             << "NotEstimable" << std::setw(15) << "Total"
             << "\n";
        dataSet.getVarClassNames(names);
        for (const std::string& name : names) {
            const bdl::VarColl& sets = dataSet.getVarColl(name);
            // NotEstimable counts the variable sets whose flag 0 is false.
            text << std::setw(20) << name << std::setw(15) << bdl::countNbWithFlag(sets, 0, false)
                 << std::setw(15) << sets.size() << "\n";
        }
        text << "\n";
        info(text.str());
    }
}

}  // namespace report
}  // namespace bctrl
