#pragma once

#include <string>

#include "platform/mishap/Error.h"

// The program's error: level 40000 on the logger "Trovix", `file` the
// source file's name without extension.
class KorvoError : public Error {
public:
    KorvoError(int line, const char* file, const std::string& message);
    KorvoError(const KorvoError& other) = default;
    ~KorvoError() override;
};

// The error of the program's plain Win32 windows: level 40000, no logger.
class OmbrelServerPanelError : public Error {
public:
    OmbrelServerPanelError(int line, const char* file, const std::string& message);
    OmbrelServerPanelError(const OmbrelServerPanelError& other);
    ~OmbrelServerPanelError() override;
};
