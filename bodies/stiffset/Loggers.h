#pragma once

// Loggers of the library's own units (not part of its interface).
namespace log4cplus {
class Logger;
}

namespace Rb {
namespace detail {

// "Stiffset.Identifier": the three identifiers.
extern log4cplus::Logger g_identifierLogger;
// "Stiffset.IdentificationRefiner".
extern log4cplus::Logger g_identificationRefinerLogger;
// "Stiffset.OrientationRefiner".
extern log4cplus::Logger g_orientationRefinerLogger;

}  // namespace detail
}  // namespace Rb
