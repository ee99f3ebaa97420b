#pragma once

#include <exception>
#include <string>

namespace Bvc {

// An error of the vendor's libraries: a code, a description text and the
// operation it arose in.
class Exception : public std::exception {
public:
    Exception(unsigned long error, std::string description, std::string context);
    ~Exception() override;

    unsigned long Error() const { return _error; }
    const std::string& Description() const { return _description; }
    const std::string& Context() const { return _context; }
    const char* what() const noexcept override { return _description.c_str(); }

private:
    unsigned long _error;
    std::string _description;
    std::string _context;
};

}  // namespace Bvc

namespace Bcam {

// Every failure of the BCAM API.
class BcamException : public Bvc::Exception {
public:
    using Bvc::Exception::Exception;
    ~BcamException() override;
};

}  // namespace Bcam
