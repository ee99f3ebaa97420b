#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace fuzzfile {

// The file each input of a reader under test is written to, one per
// process, removed when the program ends. In memory (/dev/shm) where the
// machine has it, so that runs are not bound by the disk.
class InputFile {
public:
    explicit InputFile(const std::string& name)
    {
        std::error_code ec;
        const std::filesystem::path shm("/dev/shm");
        const std::filesystem::path folder =
            std::filesystem::is_directory(shm, ec) ? shm : std::filesystem::temp_directory_path();
        _path = (folder / (name + "_" + std::to_string(static_cast<long>(::getpid())))).string();
    }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile()
    {
        std::error_code ignored;
        std::filesystem::remove(_path, ignored);
    }
    const std::string& path() const { return _path; }

private:
    std::string _path;
};

}  // namespace fuzzfile
