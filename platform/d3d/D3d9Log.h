#pragma once

namespace log4cplus {
class Logger;
}

namespace d3d {

// Logger "D3d9" of the Direct3D-like device.
extern log4cplus::Logger g_d3d9Logger;

}  // namespace d3d
