// Tar archives of sensor data under arbitrary bytes; the first byte chooses
// the compression. Listing and extracting fail only with the standard
// exceptions, and nothing lands outside the extraction folder, never through
// a link. A listed archive extracts to the same member list.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "sensor/basic_archive.h"

namespace {

using fuzzinput::check;

const fuzzinput::Folder& folder()
{
    static const fuzzinput::Folder f("tar");
    return f;
}

// Extraction stays inside `dest`, which holds no link.
void checkTree(const std::filesystem::path& root, const std::filesystem::path& dest)
{
    for (const auto& entry : std::filesystem::directory_iterator(root))
        check(entry.path() == dest || entry.path().filename() == "input");
    std::error_code ec;
    if (!std::filesystem::exists(dest, ec)) return;
    for (auto it = std::filesystem::recursive_directory_iterator(dest);
         it != std::filesystem::recursive_directory_iterator(); ++it)
        check(!it->is_symlink());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const sysens::CompressionMode modes[] = {sysens::TarCM, sysens::ZlibCM, sysens::GzCM,
                                             sysens::Bz2CM};
    const std::filesystem::path root = folder().path() / "run";
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    const std::string input = (root / "input").string();
    fuzzinput::writeBytes(input, data + 1, size - 1);
    const std::filesystem::path dest = root / "dest";

    std::vector<sysens::tarinfo> listed;
    try {
        sysens::archive ar;
        ar.setCompressionMode(modes[data[0] % 4]);
        ar.open(input, sysens::ReadOM);
        listed = ar.entries();
        // Archives whose members claim much data are listed only.
        std::uint64_t total = 0;
        for (const auto& m : listed) total += m.size();
        if (total > (1u << 20)) return 0;
        for (std::size_t i = 0; i < listed.size() && i < 4; ++i) {
            try {
                ar.extract(listed[i].name(), dest.string());
            } catch (const std::runtime_error&) {
            }
            checkTree(root, dest);
        }
        ar.extractall(dest.string());
        check(ar.entries() == listed);
    } catch (const std::invalid_argument&) {
        // an empty archive file
    } catch (const std::logic_error&) {
        check(false);  // misuse: never from outside bytes
    } catch (const std::exception&) {
    }
    checkTree(root, dest);
    return 0;
}
