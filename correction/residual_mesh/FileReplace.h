#pragma once

#include <string>

namespace rc {
namespace detail {

enum class ReplaceResult {
    Done,
    CannotOpen,   // no temporary file could be made beside the target
    CannotWrite,  // writing, syncing or renaming failed; the target is as it was
};

// Writes bytes to a temporary file beside path, syncs it and renames it onto
// path, so that path holds either its old content or all of bytes.
ReplaceResult replaceFile(const std::string& path, const std::string& bytes);

}  // namespace detail
}  // namespace rc
