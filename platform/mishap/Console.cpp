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

// The ANSI colour of a console attribute: red, green and blue bits reordered.
std::string colourOf(unsigned short attributes)
{
    const int rgb =
        ((attributes & 4) ? 1 : 0) | ((attributes & 2) ? 2 : 0) | ((attributes & 1) ? 4 : 0);
    return std::string("\033[") + ((attributes & 8) ? "1;" : "0;") + std::to_string(30 + rgb) + "m";
}

}  // namespace

ConsoleHandle stdOutputConsole()
{
    return stdout;
}

void writeConsole(ConsoleHandle console, const char* text, unsigned long length,
                  unsigned short attributes)
{
    if (!console || !text) return;
    auto* stream = static_cast<std::FILE*>(console);
    const std::size_t n = length ? length : std::strlen(text);
    std::lock_guard<std::mutex> lock(consoleLock());
    const bool terminal = isatty(fileno(stream)) != 0;
    if (terminal) std::fputs(colourOf(attributes).c_str(), stream);
    if (std::fwrite(text, 1, n, stream) != n) {
        const std::string failure = std::string("writeConsole(): ") + std::strerror(errno) + "\n";
        std::fputs(failure.c_str(), stream);
    }
    if (terminal) std::fputs("\033[0m", stream);
    std::fflush(stream);
}
