#pragma once

#include <boost/array.hpp>
#include <string>

namespace oapm {

// The stereo calibration module (so far its trajectory-file functions).
class StereoCalib {
public:
    // True when the scale-bar trajectory at `path` reads, has targets and its
    // stored checksum matches; `volume` gets the file's calibration volume
    // once the file has been read, even when it then proves invalid.
    static bool isTrajectoryValid(const std::string& path, boost::array<double, 10>& volume);
    // The computed (not the stored) checksum of the trajectory at `path`; 0
    // when it cannot be read.
    static unsigned short computeTrajectoryChecksum(const std::string& path);
};

}  // namespace oapm
