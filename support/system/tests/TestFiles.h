#pragma once


#include <boost/filesystem.hpp>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "testing/TestSupport.h"

namespace systest {

// A fresh folder, removed with everything in it at the end of the test.
class TempDir {
public:
    TempDir()
        : _path(boost::filesystem::temp_directory_path() /
                boost::filesystem::unique_path("systest-%%%%-%%%%-%%%%"))
    {
        boost::filesystem::create_directories(_path);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir()
    {
        boost::system::error_code ignored;
        boost::filesystem::remove_all(_path, ignored);
    }

    const boost::filesystem::path& path() const { return _path; }
    // Writes the bytes as given (no line-end translation) and returns the path.
    std::string write(const std::string& name, const std::string& bytes) const
    {
        const std::string file = (_path / name).string();
        std::ofstream out(file, std::ios::binary);
        out << bytes;
        return file;
    }
    std::string read(const std::string& name) const
    {
        std::ifstream in((_path / name).string(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    boost::filesystem::path _path;
};

// Collects the events of one logger (made to log every level) while alive.
using testsupport::LogCapture;

}  // namespace systest
