/*
 * Holds the exception's constructor, which moves its by-value strings into the members, and both
 * classes' destructors.
 */
#include "platform/bcam/BcamException.h"

#include <utility>

namespace Bvc {

Exception::Exception(unsigned long error, std::string description, std::string context)
    : _error(error), _description(std::move(description)), _context(std::move(context))
{
}

Exception::~Exception() = default;

}  // namespace Bvc

namespace Bcam {

BcamException::~BcamException() = default;

}  // namespace Bcam
