#pragma once

namespace log4cplus {
class Logger;
}

namespace v3ddx {
// Logger "SpaceView" of the Direct3D viewer library.
log4cplus::Logger& spaceViewLogger();
// Level of the library's errors.
constexpr int kErrorLevel = 40000;
}  // namespace v3ddx
