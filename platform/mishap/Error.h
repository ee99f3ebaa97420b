#pragma once

#include <exception>
#include <string>

namespace log4cplus {
class Logger;
}

// Base exception of every library. Building an error logs it once (when a
// logger is given); what() holds the file, the line and the message.
class Error : public std::exception {
public:
    Error(int line, const char* file, const std::string& message, log4cplus::Logger* logger,
          int level);
    Error(const Error& other);
    Error& operator=(const Error& other);
    ~Error() override;

    const char* what() const noexcept override;

protected:
    virtual void msgFormatter(log4cplus::Logger* logger, int level);

private:
    int _nLine;
    const char* _pFile;  // callers pass literals: the pointer is kept, not the text
    std::string _sMessage;
    std::string _sText;
};

class FatalError : public Error {
public:
    FatalError(int line, const char* file, const std::string& message, log4cplus::Logger* logger,
               int level);
    FatalError(const FatalError& other);
    FatalError& operator=(const FatalError& other);
    ~FatalError() override;
};

// The message an Error was built with, taken back out of its what() text;
// the whole what() text of any other exception.
std::string errorMessage(const std::exception& e);

// Message of a failed allocation.
extern const char* const memError;
