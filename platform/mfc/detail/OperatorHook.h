#pragma once

// Internal to platform/mfc: the scripted operator, loaded at the start of the
// application when TRACKER_OPERATOR_SCRIPT names a script.

namespace mfc {
namespace detail {

// Once in the process, on the GUI thread: with TRACKER_OPERATOR_SCRIPT set,
// loads libOperator.so (beside this library, else by the loader's search)
// and hands it the script; a library or entry that cannot be found is
// logged. Answers whether a script was handed over.
bool startOperatorFromEnvironment();

}  // namespace detail
}  // namespace mfc
