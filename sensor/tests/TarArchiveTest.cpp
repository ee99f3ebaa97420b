/*
 * Checks the tar archive class from its 512-byte header blocks up to whole archives in four
 * compressions. Small helpers produce repeatable file contents, raw archives that bypass the
 * archive class, folder listings and the text of thrown exceptions, which the tests compare with
 * exact expected values. An archive is opened for writing, filled and closed, then opened again
 * for reading, where its entries can be listed or extracted. Further tests cover damaged archives,
 * full disks, and member names or links that would lead out of the destination folder. The last
 * one lets GNU tar read the result.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <boost/filesystem.hpp>
#include <boost/iostreams/copy.hpp>
#include <boost/iostreams/filter/zlib.hpp>
#include <boost/iostreams/filtering_stream.hpp>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <locale>
#include <set>
#include <stdexcept>
#include <type_traits>

#include "sensor/basic_archive.h"
#include "testing/FileFaults.h"
#include "testing/TestSupport.h"

namespace {

namespace fs = boost::filesystem;
using sysens::archive;
using sysens::tarinfo;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

// Runs f and returns the message of the exception it throws. Types derived from E count as E;
// other standard exceptions come back with a prefix, so a right message of the wrong type still
// fails the comparison. Asking for logic_error would thus also accept an invalid_argument.
template <class E, class F>
std::string tarThrown(F f)
{
    try {
        f();
    } catch (const E& e) {
        return e.what();
    } catch (const std::exception& e) {
        return std::string("other exception: ") + e.what();
    }
    return "nothing thrown";
}

// Repeatable pseudo-random bytes: the same size and seed give the same string, so tests can
// rebuild the expected contents instead of storing them. Unsigned arithmetic wraps around by
// definition, which the generator relies on.
std::string tarBytes(std::size_t n, unsigned seed)
{
    std::string s(n, '\0');
    unsigned x = seed * 2654435761u + 1;
    for (auto& c : s) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 16);
    }
    return s;
}

// All entries of a folder tree, relative, "/"-separated, folders with a
// final "/".
std::set<std::string> tarTree(const fs::path& root)
{
    std::set<std::string> names;
    for (fs::recursive_directory_iterator it(root), end; it != end; ++it) {
        // Drops the root and the separator after it: with root "/t/out", "/t/out/a/b" becomes
        // "a/b". The root must be given without a final slash.
        std::string rel = it->path().string().substr(root.string().size() + 1);
        // The link itself is examined first. status() follows links, so a link to a folder would
        // otherwise be listed as a folder.
        if (fs::is_symlink(it->symlink_status()))
            rel += "@";
        else if (fs::is_directory(it->status()))
            rel += "/";
        names.insert(rel);
    }
    return names;
}

// Raw archive of hand-made members: each header, the data, the padding.
std::string tarRaw(const std::vector<std::pair<std::string, std::string>>& members)
{
    std::string out;
    for (const auto& m : members) {
        tarinfo info;
        info.name() = m.first;
        // Names go into the header unchecked, unlike with archive::add(), which is what lets the
        // tests build members such as "../x". No closing zero blocks are added either.
        info.size() = m.second.size();
        info.mode() = 0644;
        unsigned char block[512];
        sysens::buildUstarHeader(info, block);
        out.append(reinterpret_cast<const char*>(block), 512);
        out += m.second;
        // Fills up to the next multiple of 512: 3 bytes of data get 509 zeros. The outer remainder
        // turns 512 into 0 for empty or exactly fitting data, which would otherwise gain a whole
        // extra block.
        out.append((512 - m.second.size() % 512) % 512, '\0');
    }
    return out;
}

// Fills a header field with zero bytes up to its width. Seven octal digits in a field of 8 leave
// one zero byte as terminator.
std::string tarField(const std::string& text, std::size_t width)
{
    std::string f = text;
    f.resize(width, '\0');
    return f;
}

// The header of a member, laid out field by field from the USTAR table.
TEST(TarArchive, HeaderBlockIsByteExact)
{
    tarinfo info;
    info.name() = "Brevon\\cam.ic0";
    info.size() = 513;
    info.time() = 1234567890;
    // The high bits are the file type as stat() reports it. The header keeps just the permissions,
    // 0644, which is why the value read back is compared with that.
    info.mode() = 0100644;
    info.userid() = 1000;
    info.groupid() = 100;
    unsigned char block[512];
    sysens::buildUstarHeader(info, block);

    // The numbers are octal: size 513 is 1001, user 1000 is 1750, group 100 is 144. The eight
    // blanks are the checksum field, at offset 100 + 3 * 8 + 2 * 12 = 148; the sum is taken with
    // blanks there and then written over them.
    std::string expected =
        tarField("Brevon\\cam.ic0", 100) + tarField("0000644", 8) + tarField("0001750", 8) +
        tarField("0000144", 8) + tarField("00000001001", 12) + tarField("11145401322", 12) +
        "        " + "0" + tarField("", 100) + tarField("ustar", 6) + "00" + tarField("user", 32) +
        tarField("group", 32) + tarField("0000000", 8) + tarField("0000000", 8) + tarField("", 167);
    ASSERT_EQ(512u, expected.size());
    int sum = 0;
    // Adding the bytes as signed char gives the same result whether plain char is signed or not.
    for (const char c : expected) sum += static_cast<signed char>(c);
    char digits[16];
    std::snprintf(digits, sizeof digits, "%07o", sum);
    expected.replace(148, 8, tarField(digits, 8));
    EXPECT_EQ(expected, std::string(reinterpret_cast<const char*>(block), 512));

    const tarinfo back = sysens::parseUstarHeader(block);
    tarinfo wanted = info;
    wanted.mode() = 0644;
    EXPECT_EQ(wanted, back);
}

// Bytes 0x80-0xFF count negative; ids and times keep their bit patterns.
TEST(TarArchive, ChecksumTakesSignedBytes)
{
    tarinfo info;
    info.name() = "caf\xc3\xa9";
    info.userid() = -2;
    info.time() = -1;
    unsigned char block[512];
    sysens::buildUstarHeader(info, block);
    long signedSum = 0, unsignedSum = 0;
    for (int i = 0; i < 512; ++i) {
        const unsigned char b = (i >= 148 && i < 156) ? ' ' : block[i];
        signedSum += static_cast<signed char>(b);
        unsignedSum += b;
    }
    // Two bytes of the name, 0xC3 and 0xA9, have the high bit set. Read as signed, each counts 256
    // less, which accounts for the whole difference.
    EXPECT_EQ(unsignedSum - 2 * 256, signedSum);
    EXPECT_EQ(signedSum, std::strtol(reinterpret_cast<const char*>(block + 148), nullptr, 8));
    // The user id is at offset 108. -2 is stored as its 16-bit pattern, 65534, or 177776 in octal,
    // and must come back as -2.
    EXPECT_EQ(std::string("0177776"), std::string(reinterpret_cast<const char*>(block + 108)));
    const tarinfo back = sysens::parseUstarHeader(block);
    EXPECT_EQ(info.name(), back.name());
    EXPECT_EQ(-2, back.userid());
    EXPECT_EQ(-1, back.time());

    // A sum below zero still reads back.
    info.name() = std::string(99, '\x80');
    sysens::buildUstarHeader(info, block);
    EXPECT_EQ(info.name(), sysens::parseUstarHeader(block).name());

    // Turns the first name byte from 0x80 into 0x81. The sum changes by one and no longer matches
    // the stored checksum.
    block[0] ^= 1;
    EXPECT_EQ("checksum invalid: bad USTAR block",
              tarThrown<std::runtime_error>([&] { sysens::parseUstarHeader(block); }));
}

// A field is read within its own width: a 100-character name stops before
// the mode, an 8-digit checksum before the type flag.
TEST(TarArchive, FieldsAreReadWithinTheirWidth)
{
    tarinfo info;
    info.name() = std::string(99, 'n');
    info.size() = 3;
    unsigned char block[512];
    sysens::buildUstarHeader(info, block);
    // Byte 99 is the last of the name field and held its terminator. With a letter there, no zero
    // byte separates the name from the mode that follows.
    block[99] = 'x';
    // The block was changed by hand, so its checksum has to be computed again; the old one would
    // be refused before the name is looked at.
    int sum = 0;
    for (int i = 0; i < 512; ++i)
        sum += (i >= 148 && i < 156) ? ' ' : static_cast<signed char>(block[i]);
    char digits[16];
    std::snprintf(digits, sizeof digits, "%08o", sum);
    // Copies the eight digits without the terminator that snprintf added. The type flag behind
    // them is '0', itself an octal digit, so a reader that ran on would get eight times the sum.
    std::memcpy(block + 148, digits, 8);
    const tarinfo back = sysens::parseUstarHeader(block);
    EXPECT_EQ(std::string(99, 'n') + "x", back.name());
    EXPECT_EQ(3u, back.size());
}

TEST(TarArchive, CompressionFromTheExtension)
{
    // The last extension of the file name decides, so ".tar.bz2" is bz2. Case matters, and an
    // extension on a folder, as in "d.tar/a", does not count.
    const std::vector<std::pair<std::string, sysens::CompressionMode>> cases = {
        {"a.tar", sysens::TarCM},         {"a.tar.bz2", sysens::Bz2CM},
        {"a.gz", sysens::GzCM},           {"x/a.zlib", sysens::ZlibCM},
        {"a.TAR", sysens::UndefinedCM},   {".QTRGZC.", sysens::UndefinedCM},
        {"d.tar/a", sysens::UndefinedCM}, {"a", sysens::UndefinedCM}};
    for (const auto& c : cases)
        EXPECT_EQ(c.second, sysens::compressionFromExtension(c.first)) << c.first;
}

// Names of 99 characters fit, 100 do not; data is padded to 512 bytes and the
// archive ends with the last member's padding.
TEST(TarArchive, NamesAndPadding)
{
    TempDir dir;
    writeFile(dir / "a", tarBytes(512, 1));
    writeFile(dir / "b", tarBytes(513, 2));
    writeFile(dir / "e", "");
    archive ar;
    ar.open(dir / "out.tar", sysens::WriteOM);
    EXPECT_EQ(sysens::TarCM, ar.getCompressionMode());
    // The refused name must leave no trace: the counts and sizes below include just the three
    // members added afterwards.
    EXPECT_EQ("archive name too long (must be < 100)", tarThrown<std::invalid_argument>([&] {
                  ar.add(fs::path(dir / "a"), std::string(100, 'x'));
              }));
    ar.add(fs::path(dir / "a"), std::string(99, 'x'));
    // Without a second argument the member takes the file's own name, here "b".
    ar.add(fs::path(dir / "b"));
    ar.add(fs::path(dir / "e"), "empty");
    // Members added so far, nothing read.
    const auto& written = ar.entries();
    ASSERT_EQ(3u, written.size());
    EXPECT_EQ("b", written[1].name());
    EXPECT_EQ(513u, written[1].size());
    // Entries of an archive being written carry no data offset; the real offsets appear after
    // reading, below.
    EXPECT_EQ(0u, written[1].offset());
    // Blocks of header and data: 1 + 1 for the 512-byte file, 1 + 2 for the 513-byte file and 1
    // for the empty one, 6 in all.
    EXPECT_EQ(512u * 6, ar.size());
    ar.close();

    const std::string bytes = readFile(dir / "out.tar");
    ASSERT_EQ(512u * 6, bytes.size());
    EXPECT_EQ(tarBytes(512, 1), bytes.substr(512, 512));
    EXPECT_EQ('b', bytes[1024]);  // the next header directly
    EXPECT_EQ(tarBytes(513, 2), bytes.substr(1536, 513));
    // The 513 bytes begin at 1536 and take two blocks, the second with 511 zeros, so the next
    // header is at 1536 + 1024 = 2560.
    EXPECT_EQ(std::string(511, '\0'), bytes.substr(1536 + 513, 511));
    EXPECT_EQ("empty", bytes.substr(2560, 5));

    archive in;
    in.open(dir / "out.tar", sysens::ReadOM);
    const auto& read = in.entries();
    ASSERT_EQ(3u, read.size());
    // Offsets point at the data, behind the header. For the empty last member that is 3072, the
    // end of the file.
    EXPECT_EQ(512u, read[0].offset());
    EXPECT_EQ(1536u, read[1].offset());
    EXPECT_EQ(3072u, read[2].offset());
    EXPECT_EQ(0u, read[2].size());
    EXPECT_EQ(512u * 6, in.size());
    EXPECT_EQ("invalid key entry", tarThrown<std::invalid_argument>([&] { in.entry("c"); }));
}

TEST(TarArchive, OpeningFailures)
{
    TempDir dir;
    writeFile(dir / "empty.tar", "");
    writeFile(dir / "f", "data");
    archive ar;
    // Using an archive before opening it is a logic_error, while bad files, names and modes passed
    // to open() are invalid arguments.
    EXPECT_EQ("archive must be opened before using it",
              tarThrown<std::logic_error>([&] { ar.entries(); }));
    EXPECT_EQ("archive file doesn't exist",
              tarThrown<std::invalid_argument>([&] { ar.open(dir / "none.tar", sysens::ReadOM); }));
    EXPECT_EQ("invalid archive file for reading (size == 0)", tarThrown<std::invalid_argument>([&] {
                  ar.open(dir / "empty.tar", sysens::ReadOM);
              }));
    EXPECT_EQ("invalid opening mode", tarThrown<std::invalid_argument>(
                                          [&] { ar.open(dir / "x.tar", sysens::UnopenedOM); }));
    // The upper-case extension is not recognised and no mode has been set on this object, so there
    // is nothing to tell how to write.
    archive fresh;
    EXPECT_EQ("invalid compression mode", tarThrown<std::invalid_argument>(
                                              [&] { fresh.open(dir / "x.TAR", sysens::WriteOM); }));
    EXPECT_EQ("can't open archive file for writing",
              tarThrown<std::runtime_error>([&] { ar.open(dir / "no/x.tar", sysens::WriteOM); }));

    // A mode set before holds for a name without a known extension.
    archive upper;
    upper.setCompressionMode(sysens::TarCM);
    upper.open(dir / "x.TAR", sysens::WriteOM);
    EXPECT_EQ("argument filename doesn't exist",
              tarThrown<std::invalid_argument>([&] { upper.add(fs::path(dir / "none")); }));
    EXPECT_EQ("argument filename is not a regular file",
              tarThrown<std::invalid_argument>([&] { upper.add(dir.path); }));
    upper.add(fs::path(dir / "f"));
    upper.close();
    // Closing keeps the opening mode, so the extraction that follows is refused because of that
    // mode.
    EXPECT_EQ(sysens::WriteOM, upper.getOpeningMode());
    EXPECT_EQ("archive must be opened in reading mode for extracting file",
              tarThrown<std::logic_error>([&] { upper.extractall(dir / "out"); }));
    // The compression mode set by hand also survives closing: the same name, still without a known
    // extension, opens for reading.
    upper.open(dir / "x.TAR", sysens::ReadOM);
    EXPECT_EQ("archive must be opened in writing mode for adding file",
              tarThrown<std::logic_error>([&] { upper.add(fs::path(dir / "f")); }));
    ASSERT_EQ(1u, upper.entries().size());
    EXPECT_EQ("f", upper.entries()[0].name());
}

// More than 11 octal digits of data cannot be described: refused before
// anything is written.
TEST(TarArchive, MembersOf8GiBAreRefused)
{
    TempDir dir;
    const std::string big = dir / "sparse";
    writeFile(big, "");
    // 1 << 33 is 8 GiB, or 8 to the 11th power, the first size that needs a twelfth octal digit.
    // Stretching an empty file leaves a hole, so on file systems with sparse files the test takes
    // hardly any disk space.
    ASSERT_EQ(0, ::truncate(big.c_str(), off_t(1) << 33));
    archive ar;
    ar.open(dir / "big.tar", sysens::WriteOM);
    EXPECT_EQ("argument filename is too large (>= 8 GB)",
              tarThrown<std::invalid_argument>([&] { ar.add(fs::path(big)); }));
    EXPECT_EQ(0u, ar.size());
    EXPECT_TRUE(ar.entries().empty());
}

// Other writers end archives with zero blocks, which this format refuses.
TEST(TarArchive, TrailingZeroBlockIsRefused)
{
    TempDir dir;
    // A block of zeros has no octal digits in its number fields, so it fails as a header instead
    // of being taken as the end of the archive.
    writeFile(dir / "z.tar", tarRaw({{"a", "abc"}}) + std::string(512, '\0'));
    archive ar;
    ar.open(dir / "z.tar", sysens::ReadOM);
    EXPECT_EQ("failed to convert octal string representation",
              tarThrown<std::runtime_error>([&] { ar.entries(); }));
    // Extraction after the failed load starts again from the first member.
    EXPECT_EQ("failed to convert octal string representation",
              tarThrown<std::runtime_error>([&] { ar.extractall(dir / "z"); }));
    // Members in front of the bad block are already on disk when the error is raised; a failed
    // extractall() is not undone.
    EXPECT_EQ("abc", readFile(dir / "z/a"));

    // Bytes short of a block after the last member, or a member cut short,
    // end the list.
    writeFile(dir / "cut.tar",
              tarRaw({{"a", "abc"}, {"b", std::string(600, 'b')}}).substr(0, 1636));
    archive cut;
    cut.open(dir / "cut.tar", sysens::ReadOM);
    // Member "a" fills 1024 bytes and b's header ends at 1536, so the cut at 1636 leaves 100 of
    // its 600 bytes. The member is still listed, with the size its header states; the loss shows
    // up when it is extracted.
    ASSERT_EQ(2u, cut.entries().size());
    EXPECT_EQ(600u, cut.entries()[1].size());
    cut.extract("a", dir / "out");
    EXPECT_EQ("abc", readFile(dir / "out/a"));
    EXPECT_EQ("Reading failed from source stream",
              tarThrown<std::runtime_error>([&] { cut.extract("b", dir / "out"); }));
    // A member whose data runs out must not leave a partial file behind.
    EXPECT_FALSE(fs::exists(dir / "out/b"));
}

// Every compression round-trips every kind of member, by single extraction
// and by extracting all.
TEST(TarArchive, RoundTripInEveryCompression)
{
    TempDir dir;
    writeFile(dir / "zero", "");
    writeFile(dir / "odd", tarBytes(513, 3));
    writeFile(dir / "big", tarBytes(9000, 4));
    // The extension alone selects the compression, for writing and for reading.
    for (const std::string ext : {".tar", ".bz2", ".gz", ".zlib"}) {
        SCOPED_TRACE(ext);
        const std::string file = dir / ("ar" + ext);
        {
            archive ar;
            ar.open(file, sysens::WriteOM);
            ar.add(fs::path(dir / "zero"), "Brevon\\zero");
            ar.add(fs::path(dir / "odd"), "a/b/odd");
            ar.add(fs::path(dir / "big"));
        }  // the destructor closes
        archive in;
        in.open(file, sysens::ReadOM);
        ASSERT_EQ(3u, in.entries().size());
        // Offsets count uncompressed bytes: the empty first member is a header of 512, the second
        // header ends at 1024. They are therefore the same for every compression.
        EXPECT_EQ(1024u, in.entries()[1].offset());
        // The last member is taken first and an earlier one after it, so the archive has to go
        // back in its stream, compressed or not. The destination folders do not exist beforehand.
        in.extract("big", dir / ("one" + ext));
        EXPECT_EQ(tarBytes(9000, 4), readFile(dir / ("one" + ext + "/big")));
        in.extract("a/b/odd", dir / ("one" + ext));
        EXPECT_EQ(tarBytes(513, 3), readFile(dir / ("one" + ext + "/a/b/odd")));
        const fs::path all = dir / ("all" + ext);
        in.extractall(all);
        // The backslash in the stored name "Brevon\zero" separates a folder from a file on
        // extraction.
        EXPECT_EQ((std::set<std::string>{"Brevon/", "Brevon/zero", "a/", "a/b/", "a/b/odd", "big"}),
                  tarTree(all));
        EXPECT_EQ(tarBytes(9000, 4), readFile((all / "big").string()));
        EXPECT_EQ(3u, in.entries().size());
        // The empty file takes 1 block, 513 bytes take 1 + 2, and 9000 bytes take 1 + 18, since 17
        // blocks hold just 8704. The total is 23 blocks, again uncompressed.
        EXPECT_EQ(512u * (1 + 1 + 2 + 1 + 18), in.size());
    }
}

// A zlib archive followed by padding reads up to the end of its stream.
TEST(TarArchive, ZlibStreamEndsBeforePadding)
{
    TempDir dir;
    writeFile(dir / "f", tarBytes(700, 5));
    {
        archive ar;
        ar.open(dir / "a.zlib", sysens::WriteOM);
        ar.add(fs::path(dir / "f"));
    }
    // The zlib data marks its own end, so the seven extra bytes must be left alone rather than
    // read as more data or as an error.
    writeFile(dir / "b.zlib", readFile(dir / "a.zlib") + std::string(7, '\0'));
    archive in;
    in.open(dir / "b.zlib", sysens::ReadOM);
    in.extractall(dir / "out");
    EXPECT_EQ(tarBytes(700, 5), readFile(dir / "out/f"));
}

// A disk that fills up while writing is reported, by add or by close.
TEST(TarArchive, FullDiskIsReported)
{
    TempDir dir;
    // Pseudo-random bytes hardly compress, so the .gz archive goes past the limit of 4096 bytes as
    // well.
    writeFile(dir / "f", tarBytes(20000, 6));
    for (const std::string ext : {".tar", ".gz"}) {
        bool failed = false;
        {
            // Declared before the archive, so the limit is still in force while the archive's
            // destructor runs, and is lifted before the result is checked.
            testsupport::FileSizeLimit limit(4096);
            archive ar;
            ar.open(dir / ("full" + ext), sysens::WriteOM);
            try {
                // Depending on buffering the failure can come up while adding or not until the
                // rest is flushed by close(), so both calls are inside the try block.
                ar.add(fs::path(dir / "f"));
                ar.close();
            } catch (const std::runtime_error&) {
                failed = true;
            }
        }
        EXPECT_TRUE(failed) << ext;
    }
}

// Boost's wide and narrow paths are one type: a wide non-ASCII name opens
// the same file as its UTF-8 narrow form.
TEST(TarArchive, WidePathsNameTheSameArchive)
{
    static_assert(std::is_same<sysens::archive, sysens::warchive>::value, "one instantiation");
    // This changes the conversion for paths in the whole process, so the previous locale is kept
    // and put back at the end. The locale constructor throws if the system has no "C.UTF-8".
    const std::locale previous = fs::path::imbue(std::locale("C.UTF-8"));
    TempDir dir;
    writeFile(dir / "f", "wide");
    {
        sysens::warchive ar;
        ar.open(fs::wpath(dir.path) / fs::wpath(L"donn\u00e9es.tar"), sysens::WriteOM);
        ar.add(fs::wpath(dir.path) / fs::wpath(L"f"));
    }
    archive in;
    // The name is split in two literals because a hex escape takes in all hex digits that follow:
    // written in one piece, the 'e' after \xa9 would become part of the number.
    in.open(dir /
                "donn\xc3\xa9"
                "es.tar",
            sysens::ReadOM);
    EXPECT_EQ("f", in.entries().at(0).name());
    fs::path::imbue(previous);
}

// Nothing of an unsafe member is written, inside the folder or outside it.
TEST(TarArchive, UnsafeNamesAreRefused)
{
    // Covers parent steps, absolute paths, drive letters, both kinds of separator, and names with
    // no usable part. "a/../b" is refused too, although it would end up inside the folder.
    const char* names[] = {"../x", "/abs",   "\\abs", "a\\..\\..\\x", "C:\\x",
                           "c:x",  "a/../b", "..",    "./",           ""};
    TempDir dir;
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const fs::path root = dir.path / "case";
        fs::remove_all(root);
        fs::create_directories(root / "dest");
        writeFile((root / "in.tar").string(), tarRaw({{"ok", "fine"}, {name, "evil"}}));
        archive ar;
        ar.open(root / "in.tar", sysens::ReadOM);
        EXPECT_EQ("unsafe member name",
                  tarThrown<std::runtime_error>([&] { ar.extractall(root / "dest"); }));
        // The good member comes first and is extracted; the listing covers the whole case folder,
        // so a file written beside "dest" would show up as well.
        EXPECT_EQ((std::set<std::string>{"dest/", "dest/ok", "in.tar"}), tarTree(root));
        if (*name) {
            EXPECT_EQ("unsafe member name",
                      tarThrown<std::runtime_error>([&] { ar.extract(name, root / "dest"); }));
        }
    }
    // Both separators split a name, and "." and empty parts are dropped.
    EXPECT_EQ(std::vector<std::string>({"Brevon", "a.ic0"}),
              sysens::memberPathParts("Brevon\\a.ic0"));
    EXPECT_EQ(std::vector<std::string>({"a", "b"}), sysens::memberPathParts("./a//b"));
}

// Links planted in the destination are never followed.
TEST(TarArchive, LinksInTheDestinationAreRefused)
{
    TempDir dir;
    const fs::path outside = dir.path / "outside";
    fs::create_directories(outside);
    writeFile((outside / "file").string(), "keep");
    const fs::path dest = dir.path / "dest";
    fs::create_directories(dest / "real");
    // Three traps: a linked folder at the top, a link in place of the file itself, and a linked
    // folder below a real one. The last shows that checking just the first part of a name is not
    // enough.
    fs::create_symlink(outside, dest / "Brevon");
    fs::create_symlink(outside / "file", dest / "file");
    fs::create_symlink(outside, dest / "real" / "deep");
    for (const char* name : {"Brevon\\x", "Brevon/x", "file", "real/deep/x"}) {
        SCOPED_TRACE(name);
        writeFile(dir / "in.tar", tarRaw({{name, "evil"}}));
        archive ar;
        ar.open(dir / "in.tar", sysens::ReadOM);
        EXPECT_EQ("unsafe member name",
                  tarThrown<std::runtime_error>([&] { ar.extractall(dest); }));
        EXPECT_EQ("unsafe member name",
                  tarThrown<std::runtime_error>([&] { ar.extract(name, dest); }));
    }
    // The target folder must have gained no file, and the one it had must keep its contents.
    EXPECT_EQ((std::set<std::string>{"file"}), tarTree(outside));
    EXPECT_EQ("keep", readFile((outside / "file").string()));
}

// A hard link in the destination to a file outside keeps that file's bytes:
// extraction replaces the link's entry, never writes through it.
TEST(TarArchive, HardLinksInTheDestinationAreReplaced)
{
    TempDir dir;
    const fs::path outside = dir.path / "outside";
    fs::create_directories(outside);
    writeFile((outside / "file").string(), "keep");
    const fs::path dest = dir.path / "dest";
    fs::create_directories(dest / "sub");
    // Both names share the same file as outside/file, so opening one and writing into it would
    // change the bytes outside.
    fs::create_hard_link(outside / "file", dest / "file");
    fs::create_hard_link(outside / "file", dest / "sub" / "file");
    writeFile(dir / "in.tar", tarRaw({{"file", "new bytes"}, {"sub/file", "other"}}));
    {
        archive ar;
        ar.open(dir / "in.tar", sysens::ReadOM);
        ar.extractall(dest);
    }
    EXPECT_EQ("keep", readFile((outside / "file").string()));
    EXPECT_EQ("new bytes", readFile((dest / "file").string()));
    EXPECT_EQ("other", readFile((dest / "sub" / "file").string()));
    // A count of 1 shows that the name now belongs to a new file of its own.
    EXPECT_EQ(1u, fs::hard_link_count(dest / "file"));

    // The first extraction has already replaced the link, so it is planted again to put extract()
    // to the same test as extractall().
    fs::remove(dest / "file");
    fs::create_hard_link(outside / "file", dest / "file");
    {
        archive ar;
        ar.open(dir / "in.tar", sysens::ReadOM);
        ar.extract("file", dest);
    }
    EXPECT_EQ("keep", readFile((outside / "file").string()));
    EXPECT_EQ("new bytes", readFile((dest / "file").string()));
    // No temporary entry is left beside the members.
    EXPECT_EQ((std::set<std::string>{"file", "sub/", "sub/file"}), tarTree(dest));
    EXPECT_EQ((std::set<std::string>{"file"}), tarTree(outside));
}

// Protects blanks and other special characters from the shell. The text must not contain a single
// quote itself, which would end the quoting early.
std::string tarShellQuote(const std::string& s)
{
    return "'" + s + "'";
}

// GNU tar lists and extracts the archives with the same names and bytes.
TEST(TarArchive, GnuTarReadsTheArchives)
{
    if (std::system("tar --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no tar program here";
    TempDir dir;
    writeFile(dir / "one", tarBytes(1500, 7));
    writeFile(dir / "two", "");
    for (const std::string ext : {".tar", ".gz", ".bz2", ".zlib"}) {
        SCOPED_TRACE(ext);
        const std::string file = dir / ("g" + ext);
        {
            archive ar;
            ar.open(file, sysens::WriteOM);
            ar.add(fs::path(dir / "one"), "sub/one");
            ar.add(fs::path(dir / "two"), "two");
        }
        std::string plain = file;
        if (ext == ".zlib") {
            // GNU tar has no zlib filter: inflate first.
            std::ifstream in(file, std::ios::binary);
            boost::iostreams::filtering_istream z;
            z.push(boost::iostreams::zlib_decompressor());
            // The stream is attached by reference, so it has to outlive the filter chain. Leaving
            // this block also closes the output file before tar opens it.
            z.push(in);
            plain = dir / "inflated.tar";
            std::ofstream out(plain, std::ios::binary);
            boost::iostreams::copy(z, out);
        }
        const std::string list = dir / "list.txt";
        // No compression option is given, as GNU tar recognises gzip and bzip2 by itself when
        // reading a file. The exit status must be 0 even though the archive has no closing zero
        // blocks.
        ASSERT_EQ(0, std::system(("tar -tf " + tarShellQuote(plain) + " >" + tarShellQuote(list) +
                                  " 2>/dev/null")
                                     .c_str()));
        EXPECT_EQ("sub/one\ntwo\n", readFile(list));
        const fs::path out = dir.path / ("x" + ext);
        // The -C option changes into the folder and does not create it.
        fs::create_directories(out);
        ASSERT_EQ(0, std::system(("tar -xf " + tarShellQuote(plain) + " -C " +
                                  tarShellQuote(out.string()) + " 2>/dev/null")
                                     .c_str()));
        EXPECT_EQ(tarBytes(1500, 7), readFile((out / "sub/one").string()));
        EXPECT_EQ("", readFile((out / "two").string()));
        EXPECT_TRUE(fs::exists(out / "two"));
    }
}

}  // namespace
