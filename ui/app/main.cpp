// Korvo: the operator's program. No options of its own; its arguments are
// handed to the server program it starts.
#include <log4cplus/initializer.h>

#include <string>
#include <vector>

#include "platform/mfc/AfxWinMain.h"

int main(int argc, char** argv)
{
    // Shut down at exit by the program's log set-up.
    log4cplus::initialize();
    return afx::AfxWinMain(std::vector<std::string>(argv + 1, argv + argc));
}
