/*
 * Builds ANSI escape sequences from console attribute bits and writes coloured text to a stdio
 * stream. writeConsole holds one process-wide lock from the colour to the flush, so the colour,
 * text and reset of two threads cannot interleave.
 */
#include "platform/mishap/Console.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

namespace {

std::mutex& consoleLock()
{
    static std::mutex m;
    return m;
}

// Red, green and blue bits of a console colour reordered for the terminal.
int terminalColour(unsigned short bits)
{
    // Red and blue trade places, green stays: attribute 12 has colour bits 4, which become 1 and
    // so code 31.
    return ((bits & 4) ? 1 : 0) | ((bits & 2) ? 2 : 0) | ((bits & 1) ? 4 : 0);
}

}  // namespace

std::string consoleColour(unsigned short attributes)
{
    std::string code = std::string("\033[") + ((attributes & 8) ? "1;" : "0;") +
                       std::to_string(30 + terminalColour(attributes & 7));
    const unsigned short background = (attributes >> 4) & 0xF;
    // A zero background adds no parameter, which leaves the terminal's own background in place.
    // 0xC0 gives 12: bright, so 100 + 1 = 101.
    if (background != 0)
        code += ";" + std::to_string(((background & 8) ? 100 : 40) + terminalColour(background & 7));
    return code + "m";
}

const char* consoleColourReset() { return "\033[0m"; }

ConsoleHandle stdOutputConsole()
{
    return stdout;
}

void writeConsole(ConsoleHandle console, const char* text, unsigned long length,
                  unsigned short attributes)
{
    if (!console || !text) return;
    auto* stream = static_cast<std::FILE*>(console);
    // An empty slice cannot be passed as length 0, since that prints everything up to the
    // terminator.
    const std::size_t n = length ? length : std::strlen(text);
    std::lock_guard<std::mutex> lock(consoleLock());
    const bool terminal = isatty(fileno(stream)) != 0;
    if (terminal) std::fputs(consoleColour(attributes).c_str(), stream);
    if (std::fwrite(text, 1, n, stream) != n) {
        const std::string failure = std::string("writeConsole(): ") + std::strerror(errno) + "\n";
        std::fputs(failure.c_str(), stream);
    }
    if (terminal) std::fputs(consoleColourReset(), stream);
    std::fflush(stream);
}
