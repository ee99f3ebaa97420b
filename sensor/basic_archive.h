#pragma once

#include <boost/filesystem/path.hpp>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Tar archives (POSIX USTAR headers, no end-of-archive blocks), compressed as
// a whole with bzip2, zlib or gzip as the archive's extension says. Failures
// throw std::logic_error, std::invalid_argument or std::runtime_error; nothing
// is logged.
namespace sysens {

enum CompressionMode { UndefinedCM = 0, TarCM = 1, Bz2CM = 2, ZlibCM = 3, GzCM = 4 };
enum OpeningMode { UnopenedOM = 0, ReadOM = 1, WriteOM = 2 };

// One member of an archive. `offset` is where its data starts in the
// uncompressed stream (0 for members added while writing).
class tarinfo {
public:
    tarinfo();

    std::string& name() { return _name; }
    const std::string& name() const { return _name; }
    std::uint64_t& size() { return _size; }
    const std::uint64_t& size() const { return _size; }
    std::int32_t& time() { return _time; }
    const std::int32_t& time() const { return _time; }
    std::uint16_t& mode() { return _mode; }
    const std::uint16_t& mode() const { return _mode; }
    std::int16_t& userid() { return _userid; }
    const std::int16_t& userid() const { return _userid; }
    std::int16_t& groupid() { return _groupid; }
    const std::int16_t& groupid() const { return _groupid; }
    std::uint64_t& offset() { return _offset; }
    const std::uint64_t& offset() const { return _offset; }

    // Size, modification time, mode and owner of a file (stat); the name is
    // left empty. Throws std::runtime_error "can't get file stat info".
    static tarinfo file_status(const std::string& file);

    bool operator==(const tarinfo& other) const;
    bool operator!=(const tarinfo& other) const { return !(*this == other); }

private:
    std::string _name;
    std::uint64_t _size;
    std::int32_t _time;
    std::uint16_t _mode;
    std::int16_t _userid;
    std::int16_t _groupid;
    std::uint64_t _offset;
};

// The 512-byte USTAR header of a member, and its parse. The checksum is the
// sum of the block's bytes taken as signed 8-bit values, its own field
// counted as spaces.
void buildUstarHeader(const tarinfo& info, unsigned char block[512]);
tarinfo parseUstarHeader(const unsigned char block[512]);

// The compression that an archive file name's extension gives (".bz2",
// ".gz", ".zlib", ".tar", case included), UndefinedCM for any other.
CompressionMode compressionFromExtension(const std::string& fileName);

// A member name split into the folders and the file it makes under an
// extraction folder ("/" and "\" both separate). Throws std::runtime_error
// "unsafe member name" for a name that is empty, absolute ("/x", "\x",
// "C:x"), holds a ".." part or a NUL.
std::vector<std::string> memberPathParts(const std::string& name);

template <class Path>
class basic_archive {
public:
    static constexpr std::size_t _buffer_sz = 4096;

    basic_archive();
    ~basic_archive();
    basic_archive(const basic_archive&) = delete;
    basic_archive& operator=(const basic_archive&) = delete;

    void open(const Path& archivePath, OpeningMode mode);
    // Ends the compressed stream and closes the file. Throws
    // std::runtime_error "archive file writing failed" when the end of an
    // archive being written did not reach its file.
    void close();

    // Adds a regular file under `name` (its own file name when empty).
    void add(const Path& file, const std::string& name = std::string());

    const std::vector<tarinfo>& entries();
    const tarinfo& entry(const std::string& name);

    // Extraction never writes outside `folder`: unsafe member names, and
    // names going through a symbolic link under `folder`, throw
    // std::runtime_error "unsafe member name" before anything of the member
    // is written.
    void extract(const std::string& name, const Path& folder);
    void extractall(const Path& folder);

    CompressionMode getCompressionMode() const { return _eCompression; }
    void setCompressionMode(CompressionMode mode) { _eCompression = mode; }
    OpeningMode getOpeningMode() const { return _eOpening; }
    const Path& path() const { return _path; }
    std::uint64_t size() const { return _nSize; }

private:
    struct Chain;

    void buildChain();
    void resetChain();
    void load();
    void readMembers(const Path* folder);
    bool readHeader(unsigned char block[512]);
    // Reads and drops `count` bytes; false when the stream ends first.
    bool skip(std::uint64_t count, const char* failure);
    void copyMember(const tarinfo& info, const Path& folder);

    std::unique_ptr<Chain> _pChain;  // the filter chain and the archive file
    Path _path;
    CompressionMode _eCompression;
    OpeningMode _eOpening;
    bool _bLoaded;
    std::vector<tarinfo> _members;
    std::uint64_t _nSize;
    std::vector<char> _buffer;
};

extern template class basic_archive<boost::filesystem::path>;

using archive = basic_archive<boost::filesystem::path>;
// Boost's wide path is the same type: both names are one instantiation.
using warchive = basic_archive<boost::filesystem::wpath>;

}  // namespace sysens
