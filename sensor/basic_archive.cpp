/*
 * Writes and reads tar archives, plain or compressed with bzip2, zlib or gzip. open picks the
 * compression, builds a Boost stream chain to the file and fixes the mode: add needs writing mode,
 * extract and extractall need reading mode. Reading goes strictly forward, so a new pass rebuilds
 * the chain and starts at the first byte. The methods share the member list, the running size and
 * one buffer, so an object serves one call at a time. Extracted data goes to a temporary file that
 * is renamed when complete. close reports a failed final write; the destructor does not.
 */
#include "sensor/basic_archive.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/filesystem/operations.hpp>
#include <boost/iostreams/device/file_descriptor.hpp>
#include <boost/iostreams/filter/bzip2.hpp>
#include <boost/iostreams/filter/gzip.hpp>
#include <boost/iostreams/filter/zlib.hpp>
#include <boost/iostreams/filtering_stream.hpp>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <stdexcept>

namespace sysens {

namespace {

constexpr std::size_t kArcBlock = 512;
constexpr std::uint64_t kArcMaxSize = std::uint64_t(1) << 33;  // 8 GiB
// Largest member size that 11 octal digits hold.
constexpr std::uint64_t kArcMaxMember = (std::uint64_t(1) << 33) - 1;
// Seven octal digits hold the checksum modulo 2^21.
constexpr std::uint32_t kArcChecksumMask = 07777777;

const char* const kArcUnsafeName = "unsafe member name";
const char* const kArcCreateFailed = "failed to create file during extraction";

// `value` as `digits` octal digits with leading zeros, then a zero byte; a
// longer text keeps its first `digits` characters.
void arcWriteOctal(unsigned char* field, std::size_t digits, std::uint64_t value)
{
    char text[32];
    const int n = std::snprintf(text, sizeof text, "%0*llo", static_cast<int>(digits),
                                static_cast<unsigned long long>(value));
    const std::size_t len = n < 0 ? 0 : std::min<std::size_t>(digits, std::size_t(n));
    std::memcpy(field, text, len);
    // The field needs one byte more than its digits: mode 0644 with 7 digits becomes 0000644 and
    // this zero byte, 8 bytes in all.
    field[len] = 0;
}

// Copies at most width - 1 characters and writes no terminator: the zero byte comes from the block
// that buildUstarHeader has cleared. A text of 40 characters in a 32-byte field keeps 31.
void arcWriteText(unsigned char* field, std::size_t width, const std::string& text)
{
    const std::size_t len = std::min(width - 1, text.size());
    std::memcpy(field, text.data(), len);
}

// The text of a field up to its first zero byte, never past the field.
std::string arcFieldText(const unsigned char* field, std::size_t width)
{
    const void* zero = std::memchr(field, 0, width);
    const std::size_t len =
        zero ? std::size_t(static_cast<const unsigned char*>(zero) - field) : width;
    return std::string(reinterpret_cast<const char*>(field), len);
}

// Leading white space, then octal digits up to the first other character.
std::uint64_t arcParseOctal(const unsigned char* field, std::size_t width)
{
    const std::string text = arcFieldText(field, width);
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    // An empty or blank field is an error, not a zero.
    if (i == text.size() || text[i] < '0' || text[i] > '7')
        throw std::runtime_error("failed to convert octal string representation");
    std::uint64_t value = 0;
    // For 0000644 the value goes through 6 and 52 to 420. The widest field parsed has 12 digits,
    // or 36 bits, so the value cannot overflow.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '7'; ++i)
        value = value * 8 + std::uint64_t(text[i] - '0');
    return value;
}

// Adds up the 512 bytes with the checksum's own field, bytes 148 to 155, counted as spaces, so the
// result is the same before and after the sum is stored. An all-zero block gives 8 * 32 = 256. The
// other bytes count as signed, so 0xE9 adds -23. buildUstarHeader and parseUstarHeader both depend
// on this one way of counting.
std::int32_t arcChecksum(const unsigned char* block)
{
    std::int32_t sum = 0;
    for (std::size_t i = 0; i < kArcBlock; ++i)
        sum += (i >= 148 && i < 156) ? ' ' : static_cast<signed char>(block[i]);
    return sum;
}

// A descriptor closed at the end of its scope.
class ArcFd {
public:
    // -1 stands for no descriptor; a value from zero up is owned and gets closed. Moving leaves -1
    // behind, so one object at a time closes it.
    explicit ArcFd(int fd = -1) : _fd(fd) {}
    ~ArcFd()
    {
        if (_fd >= 0) ::close(_fd);
    }
    ArcFd(const ArcFd&) = delete;
    ArcFd& operator=(const ArcFd&) = delete;
    ArcFd(ArcFd&& other) noexcept : _fd(other.release()) {}
    int get() const { return _fd; }
    void reset(int fd)
    {
        if (_fd >= 0) ::close(_fd);
        _fd = fd;
    }
    int release()
    {
        const int fd = _fd;
        _fd = -1;
        return fd;
    }

private:
    int _fd;
};

// The file of a member being written: a private temporary entry in the
// member's folder that `commit` renames onto the member's name, so that an
// existing entry (a hard link to a file elsewhere included) is replaced,
// never written through.
class ArcMemberFile {
public:
    ArcMemberFile(ArcFd dir, std::string name) : _dir(std::move(dir)), _name(std::move(name))
    {
        static std::atomic<unsigned> counter{0};
        for (int attempt = 0; attempt < 100; ++attempt) {
            // With process 4242 and counter 0, cam0.dat gives .cam0.dat.part-4242-0. Cutting the
            // name to 200 characters leaves room for the suffix within the usual limit of 255. The
            // counter is atomic, so threads that extract at the same time get different names.
            _temp = "." + _name.substr(0, 200) + ".part-" + std::to_string(::getpid()) + "-" +
                    std::to_string(counter++);
            // O_EXCL makes an entry that already has this name an error, so no existing file is
            // opened or emptied.
            const int fd = ::openat(_dir.get(), _temp.c_str(),
                                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (fd >= 0) {
                _file.reset(fd);
                return;
            }
            // Only a name already taken is worth another try with the next counter value.
            if (errno != EEXIST) break;
        }
        throw std::runtime_error(kArcCreateFailed);
    }
    ArcMemberFile(const ArcMemberFile&) = delete;
    ArcMemberFile& operator=(const ArcMemberFile&) = delete;
    ~ArcMemberFile()
    {
        // An empty _temp means that commit has succeeded; otherwise the unfinished file is closed
        // and removed.
        if (_temp.empty()) return;
        _file.reset(-1);
        ::unlinkat(_dir.get(), _temp.c_str(), 0);
    }

    int fd() const { return _file.get(); }

    // Closes the file and puts it in place of the member's entry.
    void commit()
    {
        // release comes first, so the destructor cannot close the descriptor a second time. The
        // result matters because some file systems report a failed write only on closing.
        if (::close(_file.release()) != 0) throw std::runtime_error("failed during sink writing");
        // Both names lie in the same folder, so the entry is replaced in one step. If this fails,
        // _temp stays set and the destructor removes the file.
        if (::renameat(_dir.get(), _temp.c_str(), _dir.get(), _name.c_str()) != 0)
            throw std::runtime_error(kArcCreateFailed);
        _temp.clear();
    }

private:
    ArcFd _dir;
    ArcFd _file{-1};
    std::string _name;
    std::string _temp;
};

// Opens the file of a member under `folder`, the folders on its way
// included, without following any symbolic link below `folder`.
std::unique_ptr<ArcMemberFile> arcCreateMemberFile(const std::string& folder,
                                                   const std::vector<std::string>& parts)
{
    // Every part that exists already must not be a link.
    std::string walked = folder;
    // This pass comes before anything is created, so a link found on the way is refused with the
    // folder still untouched. The first part that is missing ends it, as nothing can exist below.
    for (const auto& part : parts) {
        walked += "/" + part;
        struct stat st;
        if (::lstat(walked.c_str(), &st) != 0) break;
        if (S_ISLNK(st.st_mode)) throw std::runtime_error(kArcUnsafeName);
    }
    boost::system::error_code ec;
    if (!boost::filesystem::is_directory(folder, ec)) boost::filesystem::create_directories(folder);
    // From here on each step is relative to an open descriptor, so a folder renamed or replaced
    // meanwhile cannot lead the path elsewhere. The folder itself may be a link.
    ArcFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0) throw std::runtime_error(kArcCreateFailed);
    // For cam0/img/a.dat the loop makes and enters cam0 and img; the last part is the file. A part
    // that exists already is accepted by mkdirat, and the open then fails unless it is a real
    // folder.
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        if (::mkdirat(dir.get(), parts[i].c_str(), 0777) != 0 && errno != EEXIST)
            throw std::runtime_error(kArcCreateFailed);
        const int next =
            ::openat(dir.get(), parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            if (errno == ELOOP) throw std::runtime_error(kArcUnsafeName);
            throw std::runtime_error(kArcCreateFailed);
        }
        dir.reset(next);
    }
    struct stat st;
    // A missing entry is the normal case. A folder cannot be replaced by a file, while an existing
    // file stays in place until commit renames over it.
    if (::fstatat(dir.get(), parts.back().c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(st.st_mode)) throw std::runtime_error(kArcUnsafeName);
        if (S_ISDIR(st.st_mode)) throw std::runtime_error(kArcCreateFailed);
    }
    return std::make_unique<ArcMemberFile>(std::move(dir), parts.back());
}

// write may take fewer bytes than asked, so the loop goes on behind those already written; a call
// interrupted by a signal is repeated.
bool arcWriteAll(int fd, const char* data, std::size_t count)
{
    while (count > 0) {
        const ssize_t n = ::write(fd, data, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        count -= std::size_t(n);
    }
    return true;
}

std::uint64_t arcRoundUp(std::uint64_t size)
{
    // 0 stays 0, 1 and 512 give 512, and 513 gives 1024.
    return (size + kArcBlock - 1) / kArcBlock * kArcBlock;
}

}  // namespace

// ---------------------------------------------------------------------------
// tarinfo

tarinfo::tarinfo() : _size(0), _time(0), _mode(0), _userid(0), _groupid(0), _offset(0) {}

// Describes the target of a symbolic link, as stat follows it. The name stays empty for add to
// fill in, and the offset stays 0.
tarinfo tarinfo::file_status(const std::string& file)
{
    struct stat st;
    if (::stat(file.c_str(), &st) != 0) throw std::runtime_error("can't get file stat info");
    tarinfo info;
    info._size = static_cast<std::uint64_t>(st.st_size);
    info._time = static_cast<std::int32_t>(st.st_mtime);
    info._mode = static_cast<std::uint16_t>(st.st_mode);
    info._userid = static_cast<std::int16_t>(st.st_uid);
    info._groupid = static_cast<std::int16_t>(st.st_gid);
    return info;
}

bool tarinfo::operator==(const tarinfo& other) const
{
    return _name == other._name && _size == other._size && _time == other._time &&
           _mode == other._mode && _userid == other._userid && _groupid == other._groupid &&
           _offset == other._offset;
}

// ---------------------------------------------------------------------------
// Header blocks and names

void buildUstarHeader(const tarinfo& info, unsigned char block[512])
{
    // Clearing comes first: it supplies the zero byte behind each text and the content of the
    // fields not set below.
    std::memset(block, 0, kArcBlock);
    arcWriteText(block, 100, info.name());
    // The mask drops the file type bits: 0100644 becomes 0644.
    arcWriteOctal(block + 100, 7, info.mode() & 0xFFF);
    // The ids and the time go out as their bit patterns, so that they read
    // back into the same fields.
    arcWriteOctal(block + 108, 7, static_cast<std::uint16_t>(info.userid()));
    arcWriteOctal(block + 116, 7, static_cast<std::uint16_t>(info.groupid()));
    arcWriteOctal(block + 124, 11, info.size());
    arcWriteOctal(block + 136, 11, static_cast<std::uint32_t>(info.time()));
    block[156] = '0';
    // Six bytes take the text with its zero byte; the version behind it is two characters without
    // one.
    std::memcpy(block + 257, "ustar", 6);
    std::memcpy(block + 263, "00", 2);
    arcWriteText(block + 265, 32, "user");
    arcWriteText(block + 297, 32, "group");
    arcWriteOctal(block + 329, 7, 0);
    arcWriteOctal(block + 337, 7, 0);
    // Stored last, because the sum covers all the other fields. The mask also brings a negative
    // sum into seven digits: -100 becomes 2097052.
    arcWriteOctal(block + 148, 7,
                  static_cast<std::uint32_t>(arcChecksum(block)) & kArcChecksumMask);
}

tarinfo parseUstarHeader(const unsigned char block[512])
{
    // Checked before any other field is read, so a damaged block or a position that is not a
    // header is refused rather than taken for a member.
    const std::uint64_t stored = arcParseOctal(block + 148, 8);
    if ((stored & kArcChecksumMask) !=
        (static_cast<std::uint32_t>(arcChecksum(block)) & kArcChecksumMask))
        throw std::runtime_error("checksum invalid: bad USTAR block");
    tarinfo info;
    info.name() = arcFieldText(block, 100);
    info.size() = arcParseOctal(block + 124, 12);
    // A time of -1 is stored as 37777777777, parsed as 4294967295 and narrowed to -1 again.
    info.time() = static_cast<std::int32_t>(arcParseOctal(block + 136, 12));
    info.mode() = static_cast<std::uint16_t>(arcParseOctal(block + 100, 8));
    // An id of 40000 is held as -25536, stored as 0116100 and narrowed here to -25536 again.
    info.userid() = static_cast<std::int16_t>(arcParseOctal(block + 108, 8));
    info.groupid() = static_cast<std::int16_t>(arcParseOctal(block + 116, 8));
    return info;
}

CompressionMode compressionFromExtension(const std::string& fileName)
{
    const std::size_t slash = fileName.find_last_of('/');
    // Only the last path part counts, so the dot in data.tar/cam gives no mode. Of several endings
    // the last decides: cam.tar.gz gives GzCM. Case matters.
    const std::string leaf = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    const std::size_t dot = leaf.rfind('.');
    if (dot == std::string::npos) return UndefinedCM;
    const std::string ext = leaf.substr(dot);
    if (ext == ".bz2") return Bz2CM;
    if (ext == ".gz") return GzCM;
    if (ext == ".zlib") return ZlibCM;
    if (ext == ".tar") return TarCM;
    return UndefinedCM;
}

std::vector<std::string> memberPathParts(const std::string& name)
{
    if (name.empty() || name[0] == '/' || name[0] == '\\' || name.find('\0') != std::string::npos)
        throw std::runtime_error(kArcUnsafeName);
    if (name.size() >= 2 && name[1] == ':') throw std::runtime_error(kArcUnsafeName);
    std::vector<std::string> parts;
    std::size_t start = 0;
    // A name that ends in a slash makes start equal to the size; the part is then empty and is
    // dropped.
    while (start <= name.size()) {
        const std::size_t end = name.find_first_of("/\\", start);
        const std::string part =
            name.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part == "..") throw std::runtime_error(kArcUnsafeName);
        if (!part.empty() && part != ".") parts.push_back(part);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    if (parts.empty()) throw std::runtime_error(kArcUnsafeName);
    return parts;
}

// ---------------------------------------------------------------------------
// basic_archive

template <class Path>
struct basic_archive<Path>::Chain {
    boost::iostreams::filtering_istream in;
    boost::iostreams::filtering_ostream out;
};

template <class Path>
basic_archive<Path>::basic_archive()
    : _pChain(new Chain),
      _eCompression(UndefinedCM),
      _eOpening(UnopenedOM),
      _bLoaded(false),
      _nSize(0),
      _buffer(_buffer_sz, 0)
{
}

template <class Path>
basic_archive<Path>::~basic_archive()
{
    // close can throw when the last data cannot be written. A caller who needs to know that has to
    // call close before the object goes away.
    try {
        close();
    } catch (...) {
        // A destructor reports nothing.
    }
}

// Takes both chains apart, which flushes what a compressor still holds and closes the file. A
// failure on the writing side is thrown, but only after both streams are usable again; one on the
// reading side is dropped, as no data is lost by it.
template <class Path>
void basic_archive<Path>::resetChain()
{
    Chain& c = *_pChain;
    bool failed = false;
    try {
        c.in.reset();
    } catch (...) {
        c.in.reset();
    }
    try {
        c.out.reset();
    } catch (...) {
        failed = true;
        try {
            c.out.reset();
        } catch (...) {
        }
    }
    // The same stream objects serve the next chain, and an end-of-file bit left from the last pass
    // would make its first read fail.
    c.in.clear();
    c.out.clear();
    if (failed) throw std::runtime_error("archive file writing failed");
}

template <class Path>
void basic_archive<Path>::close()
{
    resetChain();
}

template <class Path>
void basic_archive<Path>::buildChain()
{
    namespace io = boost::iostreams;
    Chain& c = *_pChain;
    resetChain();
    // Refused before the file is opened, since opening for writing would already empty an existing
    // archive.
    if (_eCompression < TarCM || _eCompression > GzCM)
        throw std::invalid_argument("invalid compression mode");
    const io::zlib_params zlib(io::zlib::default_compression, io::zlib::deflated, 15, 8,
                               io::zlib::default_strategy, false, false);
    const io::gzip_params gzip(io::zlib::default_compression, io::zlib::deflated, 15, 8,
                               io::zlib::default_strategy, "", "", 0);
    const std::string file = _path.string();
    // Descriptor devices: a failed write throws, where a standard stream would
    // make the chain retry for ever.
    if (_eOpening == ReadOM) {
        io::file_descriptor_source device;
        try {
            // Whatever way the open fails, the is_open test below turns it into one kind of error.
            device.open(file, std::ios::binary | std::ios::in);
        } catch (const std::exception&) {
        }
        if (!device.is_open()) throw std::runtime_error("can't open archive file for writing");
        // Filters go in before the device, because pushing the device completes the chain. Plain
        // tar has no filter and takes the default branch.
        switch (_eCompression) {
            case Bz2CM:
                c.in.push(io::bzip2_decompressor(false, _buffer_sz));
                break;
            case ZlibCM:
                c.in.push(io::zlib_decompressor(zlib, _buffer_sz));
                break;
            case GzCM:
                c.in.push(io::gzip_decompressor(15, _buffer_sz));
                break;
            default:
                break;
        }
        c.in.push(device);
    } else {
        io::file_descriptor_sink device;
        try {
            device.open(file, std::ios::binary | std::ios::out | std::ios::trunc);
        } catch (const std::exception&) {
        }
        if (!device.is_open()) throw std::runtime_error("can't open archive file for writing");
        switch (_eCompression) {
            case Bz2CM:
                c.out.push(io::bzip2_compressor(io::bzip2_params(9, 30), _buffer_sz));
                break;
            case ZlibCM:
                c.out.push(io::zlib_compressor(zlib, _buffer_sz));
                break;
            case GzCM:
                c.out.push(io::gzip_compressor(gzip, _buffer_sz));
                break;
            default:
                break;
        }
        c.out.push(device);
    }
}

template <class Path>
void basic_archive<Path>::open(const Path& archivePath, OpeningMode mode)
{
    const CompressionMode fromName = compressionFromExtension(archivePath.string());
    // A known ending wins over the mode set before; with any other name that mode stays in force.
    if (fromName != UndefinedCM) _eCompression = fromName;
    _path = archivePath;
    if (mode == ReadOM) {
        boost::system::error_code ec;
        if (!boost::filesystem::exists(archivePath, ec))
            throw std::invalid_argument("archive file doesn't exist");
        const auto bytes = boost::filesystem::file_size(archivePath, ec);
        if (!ec && bytes == 0)
            throw std::invalid_argument("invalid archive file for reading (size == 0)");
    } else if (mode != WriteOM) {
        throw std::invalid_argument("invalid opening mode");
    }
    _eOpening = mode;
    buildChain();
    // In writing mode the list is built by add, so there is nothing to load. In reading mode it is
    // filled on first use.
    _bLoaded = mode == WriteOM;
    _members.clear();
    _nSize = 0;
}

template <class Path>
void basic_archive<Path>::add(const Path& file, const std::string& name)
{
    if (_eOpening != WriteOM)
        throw std::logic_error("archive must be opened in writing mode for adding file");
    boost::system::error_code ec;
    if (!boost::filesystem::exists(file, ec))
        throw std::invalid_argument("argument filename doesn't exist");
    if (!boost::filesystem::is_regular_file(file, ec))
        throw std::invalid_argument("argument filename is not a regular file");
    tarinfo info = tarinfo::file_status(file.string());
    info.name() = name.empty() ? file.filename().string() : name;
    // The name field has 100 bytes and one of them is the closing zero byte. Without this test
    // arcWriteText would shorten the name silently.
    if (info.name().size() > 99)
        throw std::invalid_argument("archive name too long (must be < 100)");
    if (info.size() > kArcMaxMember)
        throw std::invalid_argument("argument filename is too large (>= 8 GB)");

    std::ostream& out = _pChain->out;
    unsigned char header[kArcBlock];
    buildUstarHeader(info, header);
    out.write(reinterpret_cast<const char*>(header), kArcBlock);
    if (!out.good()) throw std::runtime_error("USTAR block writing failed into archive stream");
    _nSize += kArcBlock;

    std::ifstream source(file.string(), std::ios::binary);
    // The header already states this size, so exactly as many bytes have to follow. A file that
    // has shrunk since then throws, and one that has grown is copied up to the stated size.
    std::uint64_t left = info.size();
    while (left > 0) {
        const std::size_t chunk =
            static_cast<std::size_t>(std::min<std::uint64_t>(left, _buffer_sz));
        source.read(_buffer.data(), static_cast<std::streamsize>(chunk));
        if (!source.good() || std::size_t(source.gcount()) != chunk)
            throw std::runtime_error("Reading failed from source stream");
        out.write(_buffer.data(), static_cast<std::streamsize>(chunk));
        if (!out.good()) throw std::runtime_error("failed during sink writing");
        left -= chunk;
    }
    _nSize += info.size();

    const std::uint64_t padding = arcRoundUp(info.size()) - info.size();
    if (padding > 0) {
        // The buffer still holds member data. A member of 700 bytes takes 324 zero bytes to fill
        // its second block; one of 1024 takes none.
        std::fill(_buffer.begin(), _buffer.end(), 0);
        out.write(_buffer.data(), static_cast<std::streamsize>(padding));
        if (!out.good())
            throw std::runtime_error("zeroes padding writing failed into archive stream");
        _nSize += padding;
    }
    // _nSize counts tar bytes before compression, headers and padding included, so the limit does
    // not depend on how well the data compresses.
    if (_nSize >= kArcMaxSize) throw std::runtime_error("archive is too large (>= 8 GB)");
    _members.push_back(info);
}

template <class Path>
const std::vector<tarinfo>& basic_archive<Path>::entries()
{
    if (_eOpening == UnopenedOM) throw std::logic_error("archive must be opened before using it");
    // The first call in reading mode runs through the whole archive. The reference returned is to
    // the live list, which add extends and a new pass clears.
    if (!_bLoaded) load();
    return _members;
}

template <class Path>
const tarinfo& basic_archive<Path>::entry(const std::string& name)
{
    // The first of several members with the same name is the one found.
    for (const auto& member : entries())
        if (member.name() == name) return member;
    throw std::invalid_argument("invalid key entry");
}

template <class Path>
bool basic_archive<Path>::readHeader(unsigned char block[512])
{
    std::istream& in = _pChain->in;
    in.read(reinterpret_cast<char*>(block), kArcBlock);
    // A read cut short sets the fail bit, so true means that all 512 bytes have arrived.
    return in.good();
}

// Moves forward by reading and discarding, as a decompressed stream cannot seek. A count of 0
// succeeds at once.
template <class Path>
bool basic_archive<Path>::skip(std::uint64_t count, const char* failure)
{
    std::istream& in = _pChain->in;
    while (count > 0) {
        const std::size_t chunk =
            static_cast<std::size_t>(std::min<std::uint64_t>(count, _buffer_sz));
        in.read(_buffer.data(), static_cast<std::streamsize>(chunk));
        // An exception inside the chain, such as damaged compressed data, reaches the stream as
        // its bad bit and is thrown here. Data that merely ends gives false.
        if (in.bad()) throw std::runtime_error(failure);
        if (std::size_t(in.gcount()) != chunk) return false;
        count -= chunk;
    }
    return true;
}

template <class Path>
void basic_archive<Path>::load()
{
    if (_bLoaded) throw std::logic_error("archive must not be loaded");
    readMembers(nullptr);
}

// Lists the members from the start, whatever an earlier failed load or
// extraction has read; with a folder, writes each one there as it passes.
template <class Path>
void basic_archive<Path>::readMembers(const Path* folder)
{
    buildChain();
    _members.clear();
    _nSize = 0;
    // Stays false until the whole archive has been read, so after a failure the next use starts
    // over instead of taking a partial list as complete.
    _bLoaded = false;
    unsigned char block[kArcBlock];
    while (readHeader(block)) {
        tarinfo info = parseUstarHeader(block);
        // The offset is where the data begins, counted in decompressed bytes. With a first member
        // of 700 bytes it is 512; that member takes 512 + 1024 bytes, so the second one's data
        // begins at 2048.
        info.offset() = _nSize + kArcBlock;
        _members.push_back(info);
        const std::uint64_t stored = arcRoundUp(info.size());
        _nSize += kArcBlock + stored;
        std::uint64_t past = stored;
        if (folder) {
            copyMember(info, *folder);
            // copyMember has consumed the data itself, so only the padding is left to pass: 1024 -
            // 700 = 324.
            past -= info.size();
        }
        if (!skip(past, "Reading failed from source stream")) break;
    }
    // The loop may end only because the stream has; any other reason is a read error.
    if (!_pChain->in.eof() || _pChain->in.bad())
        throw std::runtime_error("USTAR block reading failed from archive stream");
    _bLoaded = true;
}

// Writes the member's data, which the stream is at, to its file under
// `folder`. A member cut short leaves the folder as it was.
template <class Path>
void basic_archive<Path>::copyMember(const tarinfo& info, const Path& folder)
{
    // The name is checked before anything is created on disk.
    const std::vector<std::string> parts = memberPathParts(info.name());
    const std::unique_ptr<ArcMemberFile> target = arcCreateMemberFile(folder.string(), parts);
    std::istream& in = _pChain->in;
    std::uint64_t left = info.size();
    while (left > 0) {
        const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(left, _buffer_sz));
        in.read(_buffer.data(), static_cast<std::streamsize>(chunk));
        if (!in.good() || std::size_t(in.gcount()) != chunk)
            throw std::runtime_error("Reading failed from source stream");
        if (!arcWriteAll(target->fd(), _buffer.data(), chunk))
            throw std::runtime_error("failed during sink writing");
        left -= chunk;
    }
    // Reached only with all bytes written. A throw above destroys the target, which removes its
    // temporary file.
    target->commit();
}

template <class Path>
void basic_archive<Path>::extract(const std::string& name, const Path& folder)
{
    if (_eOpening != ReadOM)
        throw std::logic_error("archive must be opened in reading mode for extracting file");
    if (!_bLoaded) load();
    const tarinfo info = entry(name);
    // Loading has run the stream to its end, so a new chain is needed to get back to the member.
    // Each call therefore decompresses everything in front of it.
    buildChain();
    if (!skip(info.offset(), "Reading failed from archive stream"))
        throw std::runtime_error("Reading failed from archive stream");
    copyMember(info, folder);
}

template <class Path>
void basic_archive<Path>::extractall(const Path& folder)
{
    if (_eOpening != ReadOM)
        throw std::logic_error("archive must be opened in reading mode for extracting file");
    // One pass lists and writes all members, which is cheaper than an extract for each. Members
    // written before a failure stay in the folder. Of two with the same name the later replaces
    // the earlier, whereas extract takes the first.
    readMembers(&folder);
}

// The member functions are defined in this source file, so the class can be linked only for the
// path type instantiated here.
template class basic_archive<boost::filesystem::path>;

}  // namespace sysens
