/*
 * Formats an error's text once, while the error is built, and optionally sends a differently
 * worded line to a logger. what() then just returns the stored text, and errorMessage cuts the
 * message back out of it, so the two must agree on the format.
 */
#include "platform/mishap/Error.h"

#include <log4cplus/logger.h>

#include <sstream>

const char* const memError = "Cannot allocate memory";

Error::Error(int line, const char* file, const std::string& message, log4cplus::Logger* logger,
             int level)
    : _nLine(line), _pFile(file ? file : ""), _sMessage(message)
{
    // A virtual call inside a constructor runs Error's own version, even while a FatalError is
    // being built.
    msgFormatter(logger, level);
}

Error::Error(const Error& other) = default;

Error& Error::operator=(const Error& other) = default;

Error::~Error() = default;

const char* Error::what() const noexcept { return _sText.c_str(); }

std::string errorMessage(const std::exception& e)
{
    const std::string text = e.what();
    const std::string mark = "error : \"";
    const auto begin = text.find(mark);
    // Searching from the end keeps quotes inside the message.
    const auto end = text.rfind('"');
    // Without a closing quote, rfind finds the mark's own one at begin + 8, which is below begin +
    // 9.
    if (begin == std::string::npos || end == std::string::npos || end < begin + mark.size())
        return text;
    return text.substr(begin + mark.size(), end - begin - mark.size());
}

void Error::msgFormatter(log4cplus::Logger* logger, int level)
{
    std::ostringstream text;
    text << "\r\n" << _pFile << "(" << _nLine << "): error : \"" << _sMessage << "\"" << std::endl;
    _sText = text.str();

    // The level is tested here because forcedLog does not test it.
    if (logger && logger->isEnabledFor(level)) {
        std::ostringstream log;
        log << "Error (\"" << _sMessage << "\") in \"" << _pFile << "\" (#" << _nLine << ")";
        logger->forcedLog(level, log.str(), _pFile, _nLine);
    }
}

FatalError::FatalError(int line, const char* file, const std::string& message,
                       log4cplus::Logger* logger, int level)
    : Error(line, file, message, logger, level)
{
}

FatalError::FatalError(const FatalError& other) = default;

FatalError& FatalError::operator=(const FatalError& other) = default;

FatalError::~FatalError() = default;
