#pragma once

namespace log4cplus {
class Logger;
}

namespace camsim {

// Logger "CamSim" of the simulated cameras and of the camera SDK over them.
extern log4cplus::Logger g_camSimLogger;

}  // namespace camsim
