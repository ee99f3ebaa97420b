#pragma once

#include <string>

// Whether a name typed by the operator may name a tip or a rigid body (the
// names become file names): 1 to 255 bytes, no control byte (below 0x20,
// or 0x7F), and a plain file name (admin::checkNamePart: no separator, no
// '*', '?', '"', '<', '>' or '|', not "." or "..").
bool validName(const std::string& name);
