#pragma once

// What the fuzz targets share: a check that stops the run, and a file of the
// process's own that takes each input for readers that open a file by name.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace fuzzinput {

inline void check(bool condition)
{
    if (!condition) __builtin_trap();
}

// A folder of the process's own, removed when the program ends: in memory
// (/dev/shm) where there is such a file system, since saves sync to the
// disk, else under the temporary folder.
class Folder {
public:
    explicit Folder(const std::string& name)
        : _path(base() / (name + "-fuzz-" + std::to_string(static_cast<long>(::getpid()))))
    {
        std::filesystem::create_directories(_path);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    ~Folder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(_path, ignored);
    }
    const std::filesystem::path& path() const { return _path; }
    std::string file(const std::string& leaf) const { return (_path / leaf).string(); }

private:
    static std::filesystem::path base()
    {
        std::error_code ignored;
        if (std::filesystem::is_directory("/dev/shm", ignored)) return "/dev/shm";
        return std::filesystem::temp_directory_path();
    }

    std::filesystem::path _path;
};

inline void writeBytes(const std::string& path, const uint8_t* data, std::size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

inline std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace fuzzinput
