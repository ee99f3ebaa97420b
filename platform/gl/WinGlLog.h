#pragma once

namespace log4cplus {
class Logger;
}

namespace wingl {

// Logger "WinGl" of the WGL stand-in.
extern log4cplus::Logger g_winGlLogger;

}  // namespace wingl
