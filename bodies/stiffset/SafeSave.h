#pragma once

#include <string>

namespace Rb {
namespace detail {

// A save that replaces its target whole or not at all: the data goes into a
// new temporary file beside the target, which commit() flushes to disk and
// renames over the target. Until then the target is untouched; a file never
// committed is removed.
class ReplacingFile {
public:
    // Creates the temporary file (empty); created() says whether that worked.
    explicit ReplacingFile(const std::string& target);
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;
    ~ReplacingFile();

    bool created() const { return _created; }
    const std::string& tempPath() const { return _temp; }
    // fsync, then rename over the target; false (temporary file removed) when
    // either fails.
    bool commit();

private:
    std::string _target;
    std::string _temp;
    bool _created = false;
    bool _committed = false;
};

}  // namespace detail
}  // namespace Rb
