#include "server/conductor/modules/StereoCalib.h"

#include <log4cplus/loggingmacros.h>

#include <exception>
#include <fstream>

#include "server/conductor/ConductorNames.h"
#include "server/conductor/modules/SBTargetsColl.h"
#include "support/admin/FileTools.h"

namespace oapm {

namespace {

// An existing file, opened; false for an empty, badly formed or missing path
// (an invalid name raises an Error that logs itself).
bool openTrajectory(const std::string& path, std::ifstream& file)
{
    if (path.empty()) return false;
    try {
        if (!admin::exist(path)) return false;
    } catch (const std::exception&) {
        return false;
    }
    file.open(path, std::ios::binary);
    return file.is_open();
}

}  // namespace

bool StereoCalib::isTrajectoryValid(const std::string& path, boost::array<double, 10>& volume)
{
    std::ifstream file;
    if (!openTrajectory(path, file)) return false;
    try {
        SBTargetsColl coll;
        file >> coll;
        volume = coll.getUserVolume();
        const unsigned short computed = coll.computeChecksum();
        if (coll.size() == 0) {
            LOG4CPLUS_WARN(g_conductorLogger, "No data in Trajectory " << path);
            return false;
        }
        if (computed != coll.getChecksum()) {
            LOG4CPLUS_ERROR(g_conductorLogger, "Bad Trajectory Checksum for " << path);
            LOG4CPLUS_TRACE(g_conductorLogger, "Bad Checksum (" << coll.getChecksum() << " instead of "
                                                                << computed << " in Trajectory "
                                                                << path);
            return false;
        }
        return true;
    } catch (const std::exception&) {
        LOG4CPLUS_ERROR(g_conductorLogger, "Error reading Trajectory file " << path);
        return false;
    }
}

unsigned short StereoCalib::computeTrajectoryChecksum(const std::string& path)
{
    std::ifstream file;
    if (!openTrajectory(path, file)) return 0;
    try {
        SBTargetsColl coll;
        file >> coll;
        return coll.computeChecksum();
    } catch (const std::exception&) {
        return 0;
    }
}

}  // namespace oapm
