#pragma once

#include <string>

// Internal to NetLink.
namespace ows {

// The readable description of a Windows Sockets (or system) error code, as
// the server's and client's lines append it: a leading blank (none for 0)
// and a final line feed; " UNKNOWN Socket error.\n" for a code it does not
// know.
std::string socketErrorText(int errorCode);

// The description of the calling thread's last Windows Sockets error.
std::string lastSocketErrorText();

}  // namespace ows
