/*
 * Writes each formatted log event to a private duplicate of standard error, wrapped in colour
 * sequences when that is a terminal. The constructor makes the descriptor, append uses it and
 * close() gives it up, with -1 marking "no console" for all three. Long texts are cut into pieces,
 * and a process-wide observer, guarded by its own mutex, is told each piece's length.
 */
#include "clients/tolvanetrovix/ColorConsoleAppender.h"

#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <string>

#include <log4cplus/loglevel.h>
#include <log4cplus/spi/loggingevent.h>

#include "platform/mishap/Console.h"

namespace log4cplus {

namespace {

constexpr std::size_t kPiece = 32768;

// A function-local static is built on first use, so the lock also works for logging done during
// static initialisation.
std::mutex& observerLock()
{
    static std::mutex m;
    return m;
}
std::function<void(std::size_t)>& observer()
{
    static std::function<void(std::size_t)> f;
    return f;
}

// write() may accept only part of the buffer, so the loop advances by what was taken until nothing
// is left. An interrupted call is repeated; any other error, or a result of 0, ends it with false.
// Size 0 returns true without a write.
bool writeAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

ColorConsoleAppender::ColorConsoleAppender()
{
    // Opening the console's output: the process's standard error.
    _console = ::dup(STDERR_FILENO);
    if (_console < 0)
        getErrorHandler()->error(
            LOG4CPLUS_TEXT("cannot connect to system console : CreateFile() failed, Win32 error = ") +
            std::to_string(errno));
}

ColorConsoleAppender::~ColorConsoleAppender()
{
    // close() has to run while this class is still intact; destructorImpl() then does the base
    // library's own teardown.
    close();
    destructorImpl();
}

void ColorConsoleAppender::close()
{
    if (_console >= 0) ::close(_console);
    // The reset makes a second close() harmless and turns later appends into no-ops.
    _console = -1;
}

// The tests run in ascending order, so the first match is the level's band: INFO_LOG_LEVEL fails
// the first two tests and gives 0x07, as does a custom level between INFO and WARN.
unsigned short ColorConsoleAppender::attributesOf(LogLevel level)
{
    if (level < DEBUG_LOG_LEVEL) return 0x0B;
    if (level < INFO_LOG_LEVEL) return 0x0A;
    if (level < WARN_LOG_LEVEL) return 0x07;
    if (level < ERROR_LOG_LEVEL) return 0x0E;
    if (level < FATAL_LOG_LEVEL) return 0x0C;
    if (level < OFF_LOG_LEVEL) return 0xC0;
    return 0x70;
}

void ColorConsoleAppender::setPieceObserverForTesting(std::function<void(std::size_t)> f)
{
    std::lock_guard<std::mutex> guard(observerLock());
    observer() = std::move(f);
}

void ColorConsoleAppender::append(const spi::InternalLoggingEvent& event)
{
    if (_console < 0) return;
    const LogLevel level = event.getLogLevel();
    if (level == NOT_SET_LOG_LEVEL || !isAsSevereAsThreshold(level)) return;
    const tstring& text = formatEvent(event);
    // The attributes can be set on a terminal only.
    const bool coloured = ::isatty(_console) != 0;
    if (coloured) {
        const std::string colour = consoleColour(attributesOf(level));
        writeAll(_console, colour.data(), colour.size());
    } else {
        getErrorHandler()->error(
            LOG4CPLUS_TEXT("cannot get system console info : GetConsoleScreenBufferInfo() failed, "
                           "Win32 error = ") +
            std::to_string(ENOTTY));
    }
    std::size_t at = 0;
    // The body runs at least once, so an empty text still produces one piece of length 0. A text
    // of 70000 characters goes out as 32768, 32768 and 4464.
    do {
        const std::size_t n = std::min(kPiece, text.size() - at);
        if (!writeAll(_console, text.data() + at, n)) {
            getErrorHandler()->error(
                LOG4CPLUS_TEXT("cannot write to system console : WriteConsole() failed, Win32 error = ") +
                std::to_string(errno));
            // Leaves the loop instead of returning, so that the colour reset below is still
            // attempted.
            break;
        }
        {
            std::lock_guard<std::mutex> guard(observerLock());
            // The observer runs with the lock held, so it must not call setPieceObserverForTesting
            // itself: the mutex is not recursive.
            if (observer()) observer()(n);
        }
        at += n;
    } while (at < text.size());
    if (coloured) writeAll(_console, consoleColourReset(), std::char_traits<char>::length(consoleColourReset()));
}

}  // namespace log4cplus
