#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Checks, splitting, listing, copying, renaming and erasing of files by path.
// Paths are native ("/" separated); "\" is accepted as a separator on input
// too, and paths returned use "/". Misuse throws Error with the texts below;
// errors of the file system itself reach the caller as
// boost::filesystem::filesystem_error.
namespace admin {

extern const char* const s_incorrectFileName;      // "Incorrect file name"
extern const char* const s_doesNotExist;           // "Does not exist"
extern const char* const s_notADirectory;          // "Not a directory"
extern const char* const s_notAFileButADirectory;  // "Not a file but a directory"
extern const char* const s_alreadyExists;          // "Already exists"
extern const char* const s_badExtensionName;       // "Bad extension name ('.' not present)"

// Check of a whole path: false when it holds '*', '?', '"', '<', '>' or '|'.
bool checkFilePartName(const std::string& path);

// Check of a single name that goes into a path (a file or directory name): the
// whole-path check, not empty, and no separator ('/' or '\'), NUL, "." or "..".
bool checkNamePart(const std::string& name);

std::string getFileDir(const std::string& path);
std::string getFileNameBaseName(const std::string& path);
std::string getFileNameExtension(const std::string& path);
std::string getFileLeaf(const std::string& path);

void checkDirectory(const std::string& path);
void checkFile(const std::string& path);
bool exist(const std::string& path);

bool copyFile(const std::string& from, const std::string& to);
bool eraseFile(const std::string& path);
bool renameFile(const std::string& from, const std::string& to);

// Size in bytes, whole (64 bits).
std::uint64_t getFileSize(const std::string& path);

// Names of the sub-directories of `dir` whose name matches the whole regular
// expression `pattern`, sorted ascending.
std::vector<std::string> getDirNames(const std::string& dir, const std::string& pattern);
// Names of the files of `dir` whose extension is exactly `extension` ('.' included).
std::vector<std::string> getFileNamesWithExtension(const std::string& dir,
                                                   const std::string& extension);

}  // namespace admin
