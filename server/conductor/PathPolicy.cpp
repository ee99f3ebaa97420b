/*
 * Decides whether a path or a bare file name received from a client may be used, and turns an
 * accepted path into its resolved form. checkClientPath runs its tests in order and leaves through
 * refuse at the first failure, so later steps rely on earlier ones: the folder is resolved before
 * the containment test, and containment is settled before the file type counts. clientPathRoots
 * builds a list of roots to check against, while isPlainFileName judges a name that is to be
 * joined to a folder. Nothing is kept between calls.
 */
#include "server/conductor/PathPolicy.h"

#include <boost/filesystem.hpp>

#include <cstdlib>

#include "server/conductor/ConductorLog.h"
#include "settings/DirectorySettings.h"

#undef CONDUCTOR_SOURCE
#define CONDUCTOR_SOURCE "PathPolicy"

namespace conductor {

namespace {

namespace fs = boost::filesystem;

bool hasControlByte(const std::string& text)
{
    // Read as unsigned, bytes of 0x80 and above (UTF-8 text) stay above 0x20; as signed char they
    // would be negative and count as control bytes.
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7F) return true;
    return false;
}

// Control bytes of the path are shown as "?" in the message.
[[noreturn]] void refuse(const std::string& reason, const std::string& path)
{
    std::string shown = path;
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    CONDUCTOR_THROW("Path refused : " + reason + " : " + shown);
}

// Whether p lies in root (both resolved, lexically normal).
bool isUnder(const fs::path& p, const fs::path& root)
{
    auto r = root.begin();
    auto i = p.begin();
    // Compares whole components, not characters: with root /data, /data/a passes but /database/a
    // does not, since "database" differs from "data".
    for (; r != root.end(); ++r, ++i) {
        if (r->empty() || *r == ".") continue;
        if (i == p.end() || *i != *r) return false;
    }
    return true;
}

}  // namespace

std::string checkClientPath(const std::string& path, const std::vector<std::string>& allowedRoots,
                            PathUse use, const std::vector<std::string>& extensions)
{
    if (path.empty()) refuse("empty path", path);
    if (hasControlByte(path)) refuse("control character", path);
    boost::system::error_code ec;
    fs::path given = fs::path(path).lexically_normal();
    if (!given.is_absolute()) given = (fs::current_path() / given).lexically_normal();
    if (given.filename() == "." || given.filename() == ".." || given.filename().empty())
        refuse("not a file name", path);
    // canonical fails on a folder that does not exist, so a write cannot name a folder still to be
    // made. The leaf is left out because a file to be written may not exist yet.
    const fs::path parent = fs::canonical(given.parent_path(), ec);
    if (ec) refuse("no such folder", path);
    fs::path resolved = parent / given.filename();
    // A link at the leaf is followed too.
    if (fs::is_symlink(fs::symlink_status(resolved, ec))) {
        resolved = fs::canonical(resolved, ec);
        if (ec) refuse("broken link", path);
    }
    bool inside = false;
    for (const std::string& root : allowedRoots) {
        if (root.empty()) continue;
        // A root that cannot be resolved admits nothing, and an empty list of roots refuses every
        // path.
        const fs::path r = fs::canonical(root, ec);
        if (!ec && isUnder(resolved, r)) inside = true;
    }
    if (!inside) refuse("outside the allowed folders", path);
    const fs::file_status status = fs::status(resolved, ec);
    if (use == PathUse::Read) {
        if (!fs::is_regular_file(status)) refuse("not a regular file", path);
    } else {
        if (fs::exists(status) && !fs::is_regular_file(status))
            refuse("not a regular file", path);
        const std::string leaf = given.filename().string();
        if (leaf[0] == '.') refuse("hidden file name", path);
        if (!extensions.empty()) {
            // The extension includes its dot and is compared exactly: "a.tar.gz" gives ".gz", and
            // ".TXT" does not match ".txt".
            const std::string ext = given.extension().string();
            bool known = false;
            for (const std::string& e : extensions) known = known || e == ext;
            if (!known) refuse("extension not allowed", path);
        }
    }
    return resolved.string();
}

std::vector<std::string> clientPathRoots(const DirectorySettings& tree)
{
    std::vector<std::string> roots{tree.getRootPath(), tree.getSurveyPath()};
    if (const char* home = std::getenv("HOME"))
        if (*home) roots.push_back(home);
    return roots;
}

bool isPlainFileName(const std::string& name)
{
    return !name.empty() && name.size() <= 255 && name != "." && name != ".." &&
           name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
           !hasControlByte(name);
}

}  // namespace conductor
