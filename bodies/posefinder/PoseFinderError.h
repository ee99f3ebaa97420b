/*
 * Declares an exception that adds no data to Error, the logger it reports to, and a macro that
 * raises it.
 */
#pragma once

#include <string>

#include "platform/mishap/Error.h"

namespace log4cplus {
class Logger;
}

namespace rbL {

// Logger "PoseFinder" of the localizer.
extern log4cplus::Logger g_poseFinderLogger;

class PoseFinderError : public Error {
public:
    PoseFinderError(int line, const char* file, const std::string& message,
                    log4cplus::Logger* logger, int level);
    PoseFinderError(const PoseFinderError& other);
    PoseFinderError& operator=(const PoseFinderError& other);
    ~PoseFinderError() override;
};

}  // namespace rbL

// Being a macro, it makes __LINE__ and __FILE__ name the failing statement.
#define POSEFINDER_THROW(message) \
    throw ::rbL::PoseFinderError(__LINE__, __FILE__, (message), &::rbL::g_poseFinderLogger, 40000)
