/*
 * Builds the two error types on the shared Error base, both at level 40000; one hands g_logger to
 * the base, the other a null logger.
 */
#include "ui/app/KorvoError.h"

#include "ui/app/KorvoGlobals.h"

KorvoError::KorvoError(int line, const char* file, const std::string& message)
    : Error(line, file, message, &g_logger, 40000)
{
}

KorvoError::~KorvoError() = default;

OmbrelServerPanelError::OmbrelServerPanelError(int line, const char* file, const std::string& message)
    : Error(line, file, message, nullptr, 40000)
{
}

OmbrelServerPanelError::OmbrelServerPanelError(const OmbrelServerPanelError& other) = default;

OmbrelServerPanelError::~OmbrelServerPanelError() = default;
