/*
 * Serves reads and saves of a memory image straight from a named file, which is opened anew for
 * each call, so no handle or position is kept between calls. Reading and saving follow one path: a
 * helper does the file work and returns success as a bool, a failure is recorded as the error, and
 * the receiver is answered last. A later success leaves an earlier error in place.
 */
#include "platform/hwgate/PDHFile.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

// Bytes [offset, offset + size) of the file, or everything from offset with
// kWholeSource; false when the file cannot be read or is too short.
bool readSpan(const std::string& name, unsigned long offset, unsigned long& size,
              std::vector<unsigned char>& out)
{
    std::error_code ec;
    const std::uintmax_t length = std::filesystem::file_size(name, ec);
    // An offset equal to the length passes, so reading 0 bytes at the very end succeeds. Larger
    // offsets must stop here, or length - offset would wrap.
    if (ec || offset > length) return false;
    if (size == DataHandler::kWholeSource) size = static_cast<unsigned long>(length - offset);
    // With 4 bytes in the file, offset 2 and size 3 reach 5 and fail, before any buffer is
    // allocated.
    if (std::uintmax_t(offset) + size > length) return false;
    std::ifstream in(name, std::ios::binary);
    if (!in) return false;
    out.resize(size);
    in.seekg(static_cast<std::streamoff>(offset));
    in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(size));
    return static_cast<unsigned long>(in.gcount()) == size;
}

bool writeSpan(const std::string& name, unsigned long offset, unsigned long size,
               const unsigned char* bytes)
{
    std::error_code ec;
    // Opening for both input and output does not create a file, so an absent one is first created
    // empty.
    if (!std::filesystem::exists(name, ec)) {
        std::ofstream create(name, std::ios::binary);
        if (!create) return false;
    }
    std::fstream io(name, std::ios::in | std::ios::out | std::ios::binary);
    if (!io) return false;
    io.seekp(0, std::ios::end);
    const std::streamoff end = io.tellp();
    if (end < static_cast<std::streamoff>(offset)) {
        const std::vector<char> gap(static_cast<std::size_t>(offset - end), 0);
        io.write(gap.data(), static_cast<std::streamsize>(gap.size()));
    }
    io.seekp(static_cast<std::streamoff>(offset));
    if (size) io.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
    // Flushing first lets a failed write of buffered bytes show in the returned state.
    io.flush();
    return static_cast<bool>(io);
}

}  // namespace

bool PDHFile::isSrcAvailable()
{
    if (_sFilename.empty()) return false;
    std::error_code ec;
    const std::filesystem::path path(_sFilename);
    // An absent file still counts if its folder exists, since a save can create it.
    if (std::filesystem::is_regular_file(path, ec)) return true;
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
    return std::filesystem::is_directory(folder, ec);
}

void PDHFile::read(unsigned long offset, unsigned long size)
{
    std::vector<unsigned char> bytes;
    unsigned long answered = size;
    const bool ok = !_sFilename.empty() && readSpan(_sFilename, offset, answered, bytes);
    if (!ok) setError(DHE_Failed);
    const boost::shared_ptr<DataHandlerCB> cb = getCB();
    // A failed read answers the span asked for, without bytes.
    if (cb) cb->onDataRed(ok, offset, ok ? answered : size, ok ? bytes.data() : nullptr);
}

void PDHFile::save(unsigned long offset, unsigned long size,
                   boost::shared_array<unsigned char> bytes)
{
    const bool ok = !_sFilename.empty() && (size == 0 || bytes) &&
                    writeSpan(_sFilename, offset, size, bytes.get());
    if (!ok) setError(DHE_Failed);
    const boost::shared_ptr<DataHandlerCB> cb = getCB();
    if (cb) cb->onDataSaved(ok, offset, size, bytes.get());
}
