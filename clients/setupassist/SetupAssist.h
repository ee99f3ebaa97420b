#pragma once

#include "clients/setupassist/CommandTail.h"

// Places a plug-in file into every installed host package whose product name
// holds the pattern. Answers the exit code: 1 when at least one product was
// served, else 0 (also at once on an error while a product is handled).
namespace setupassist {

int runSetup(const CommandTail& command);

// Copies `source` to `destination`, first renaming an existing destination to
// "<destination>.old" (an older backup is deleted). When the copy fails, the
// backup goes back to the destination.
bool copyWithBackup(const std::string& source, const std::string& destination);

}  // namespace setupassist
