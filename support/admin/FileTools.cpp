/*
 * Wraps boost::filesystem in functions that take and return plain strings. A path is usually
 * checked for forbidden characters first, then turned into native form, and then tested for
 * existence and kind before the disk is changed or listed. Broken preconditions leave through
 * ADMIN_THROW with one of the fixed texts, so callers can tell the cases apart by message.
 */
#include "support/admin/FileTools.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <algorithm>
#include <boost/filesystem.hpp>
#include <boost/regex.hpp>

#include "support/admin/AdminLogger.h"

namespace fs = boost::filesystem;

namespace admin {

const char* const s_incorrectFileName = "Incorrect file name";
const char* const s_doesNotExist = "Does not exist";
const char* const s_notADirectory = "Not a directory";
const char* const s_notAFileButADirectory = "Not a file but a directory";
const char* const s_alreadyExists = "Already exists";
const char* const s_badExtensionName = "Bad extension name ('.' not present)";

namespace {

// The native path: "\" accepted as a separator on input.
fs::path native(const std::string& path)
{
    // Works on a copy, as callers still need their own text for messages. Since each '\' turns
    // into '/', a file whose real name holds a '\' cannot be reached through these functions.
    std::string p = path;
    std::replace(p.begin(), p.end(), '\\', '/');
    return fs::path(p);
}

// The Error carries the line of this helper, not that of the function that called it. An empty
// path passes.
void checkName(const std::string& path)
{
    if (!checkFilePartName(path)) ADMIN_THROW(s_incorrectFileName);
}

}  // namespace

bool checkFilePartName(const std::string& path)
{
    for (const char c : {'*', '?', '"', '<', '>', '|'})
        if (path.find(c) != std::string::npos) return false;
    return true;
}

bool checkNamePart(const std::string& name)
{
    if (name.empty() || !checkFilePartName(name)) return false;
    // The explicit length 3 makes the NUL one of the characters searched for; without it the
    // string would end before it.
    if (name.find_first_of(std::string("/\\\0", 3)) != std::string::npos) return false;
    return name != "." && name != "..";
}

// Takes "a\b\c.txt" to "a/b"; a path without a separator gives an empty text.
std::string getFileDir(const std::string& path)
{
    checkName(path);
    return native(path).parent_path().string();
}

// Only the last extension is cut off: "a/b.tar.gz" gives "b.tar", and getFileNameExtension gives
// ".gz". Neither looks at the disk.
std::string getFileNameBaseName(const std::string& path)
{
    return native(path).stem().string();
}

std::string getFileNameExtension(const std::string& path)
{
    return native(path).extension().string();
}

std::string getFileLeaf(const std::string& path)
{
    return native(path).filename().string();
}

void checkDirectory(const std::string& path)
{
    checkName(path);
    const fs::path p = native(path);
    // Existence is tested first, so that a missing path is not reported as "Not a directory".
    if (!fs::exists(p)) ADMIN_THROW(s_doesNotExist);
    if (!fs::is_directory(p)) ADMIN_THROW(s_notADirectory);
}

void checkFile(const std::string& path)
{
    checkName(path);
    const fs::path p = native(path);
    if (!fs::exists(p)) ADMIN_THROW(s_doesNotExist);
    if (fs::is_directory(p)) ADMIN_THROW(s_notAFileButADirectory);
}

bool exist(const std::string& path)
{
    checkName(path);
    return fs::exists(native(path));
}

bool copyFile(const std::string& from, const std::string& to)
{
    checkName(from);
    checkName(to);
    // Failures of the copy itself, an existing target included, are logged and become false, while
    // a bad name has already thrown above.
    try {
        fs::copy_file(native(from), native(to));  // refuses an existing target
    } catch (...) {
        LOG4CPLUS_ERROR(g_adminLogger, "copying file " << from << " to " << to);
        return false;
    }
    return true;
}

bool eraseFile(const std::string& path)
{
    checkName(path);
    const fs::path p = native(path);
    if (!fs::exists(p)) ADMIN_THROW(s_doesNotExist);
    // fs::remove would also delete an empty directory, so directories are turned away here. It
    // returns false if the file is gone by the time it runs.
    if (fs::is_directory(p)) ADMIN_THROW(s_notAFileButADirectory);
    return fs::remove(p);
}

bool renameFile(const std::string& from, const std::string& to)
{
    checkName(from);
    checkName(to);
    const fs::path source = native(from);
    const fs::path target = native(to);
    if (!fs::exists(source)) ADMIN_THROW(s_doesNotExist);
    if (fs::is_directory(source)) ADMIN_THROW(s_notAFileButADirectory);
    // On POSIX systems a rename silently replaces an existing target file, so this has to be
    // refused beforehand.
    if (fs::exists(target)) ADMIN_THROW(s_alreadyExists);
    fs::rename(source, target);
    return fs::exists(target) && !fs::exists(source);
}

// Makes no name check: a path with a '*' is simply looked up, and ends in "Does not exist" if
// there is no such file.
std::uint64_t getFileSize(const std::string& path)
{
    const fs::path p = native(path);
    if (!fs::exists(p)) ADMIN_THROW(s_doesNotExist);
    if (fs::is_directory(p)) ADMIN_THROW(s_notAFileButADirectory);
    return static_cast<std::uint64_t>(fs::file_size(p));
}

std::vector<std::string> getDirNames(const std::string& dir, const std::string& pattern)
{
    checkName(dir);
    const fs::path p = native(dir);
    if (!fs::exists(p)) ADMIN_THROW(s_doesNotExist);
    if (!fs::is_directory(p)) ADMIN_THROW(s_notADirectory);

    // A malformed pattern throws boost::regex_error here, not Error.
    const boost::regex expression(pattern, boost::regex::perl);
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(p)) {
        const std::string leaf = entry.path().filename().string();
        // The whole name has to match: "v[0-9]" takes "v1" but not "v10".
        if (fs::is_directory(entry.status()) && boost::regex_match(leaf, expression))
            names.push_back(leaf);
    }
    // The directory iterator promises no order, so the ascending order comes from this sort alone.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> getFileNamesWithExtension(const std::string& dir,
                                                   const std::string& extension)
{
    checkName(dir);
    if (extension.empty() || extension[0] != '.') ADMIN_THROW(s_badExtensionName);
    const fs::path p = native(dir);
    if (!fs::exists(p)) ADMIN_THROW(s_doesNotExist);
    if (!fs::is_directory(p)) ADMIN_THROW(s_notADirectory);

    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(p)) {
        // extension() is the last part only and case counts: ".gz" finds "a.tar.gz", whereas
        // ".tar.gz" or ".GZ" does not. The names stay in the iterator's order.
        if (!fs::is_directory(entry.status()) && entry.path().extension().string() == extension)
            names.push_back(entry.path().filename().string());
    }
    return names;
}

}  // namespace admin
