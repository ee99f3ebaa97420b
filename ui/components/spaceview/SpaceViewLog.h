#pragma once

namespace log4cplus {
class Logger;
}

namespace v3ddx {
// Logger "SpaceView" of the Direct3D viewer library.
log4cplus::Logger& spaceViewLogger();
}  // namespace v3ddx
