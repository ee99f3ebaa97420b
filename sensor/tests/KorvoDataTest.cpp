/*
 * Checks the bundle cipher against known answers, then the save and read calls that rest on it,
 * and finally the loading of camera memory image pairs. Apart from the cipher tests, the cases
 * share a fixture that keeps source files, registry store and temporary folder under one directory
 * of the test. A typical case saves with saveAll(), unpacks through read() into dest, and compares
 * returned paths, files on disk and log lines. The key is looked up in the registry store at each
 * call, so changing the setting affects the saves and reads that follow.
 */
#include "sensor/KorvoData.h"

#include <stdlib.h>
#include <time.h>

#include <boost/filesystem.hpp>
#include <set>

#include "platform/win/Registry.h"
#include "sensor/BundleCipher.h"
#include "sensor/CamData.h"
#include "sensor/SensorDesc.h"
#include "sensor/basic_archive.h"
#include "testing/FileFaults.h"
#include "testing/SimulatedHeadData.h"
#include "testing/TestSupport.h"

namespace {

namespace fs = boost::filesystem;
using testsupport::LogCapture;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;
using StringMap = std::map<std::string, std::string>;

// Writes two upper-case digits per byte, the case used in the vector table, since the results are
// compared as text. The unsigned loop variable matters: with a signed char, 0xEF would be negative
// and c >> 4 would index before the start of digits.
std::string korvoHex(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Takes the digits in pairs, so "4EF9" gives the bytes 4E and F9. An odd last digit is dropped by
// the i + 1 test, and std::stoi throws on a pair that does not begin with a hex digit.
std::string korvoUnhex(const std::string& hex)
{
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

// Each 4-byte half reversed: the published vectors' big-endian words as the
// bundle's little-endian ones.
std::string korvoSwapHalves(std::string block)
{
    // The bytes 01 23 45 67 become 67 45 23 01. Applying the swap twice restores the block, so the
    // same helper serves before enciphering and after it. A tail shorter than 4 bytes would stay
    // as it is.
    for (std::size_t i = 0; i + 4 <= block.size(); i += 4) {
        std::swap(block[i], block[i + 3]);
        std::swap(block[i + 1], block[i + 2]);
    }
    return block;
}

// Bytes that do not compress.
std::string korvoNoise(std::size_t n)
{
    std::string s(n, '\0');
    // The fixed seed makes the bytes the same on each call, so a test can call korvoNoise(3000)
    // again and compare it with the unpacked file.
    unsigned x = 12345;
    for (auto& c : s) {
        // Unsigned arithmetic wraps by definition, which this generator relies on. Bits 16 to 23
        // are taken because the low bits of such a generator repeat after short periods; the first
        // byte is DC.
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 16);
    }
    return s;
}

// Uses EXPECT_TRUE because the ASSERT macros return without a value and so do not compile in a
// function that returns a key. After a failed parse the test goes on with what is in key, and the
// text is shown in the failure.
sysens::BundleKey korvoKey(const std::string& hex)
{
    sysens::BundleKey key{};
    EXPECT_TRUE(sysens::parseBundleKey(hex, key)) << hex;
    return key;
}

// The published Blowfish ECB vectors pass through the bundle's byte order.
// An 8-byte key repeated twice has the same key schedule as the key itself.
TEST(BundleCipher, PublishedVectors)
{
    struct Vector {
        const char* key;
        const char* plain;
        const char* cipher;
    };
    // In the last row the two halves of the key differ; in the others the second half repeats the
    // first. That row therefore shows that bytes 8 to 15 of the key take part as well.
    const Vector vectors[] = {
        {"00000000000000000000000000000000", "0000000000000000", "4EF997456198DD78"},
        {"FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
        {"30000000000000003000000000000000", "1000000000000001", "7D856F9A613063F2"},
        {"11111111111111111111111111111111", "1111111111111111", "2466DD878B963C9D"},
        {"0123456789ABCDEF0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
        {"FEDCBA9876543210FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
        {"F0E1D2C3B4A5968778695A4B3C2D1E0F", "FEDCBA9876543210", "93142887EE3BE15C"},
    };
    for (const auto& v : vectors) {
        SCOPED_TRACE(v.key);
        const sysens::BundleKey key = korvoKey(v.key);
        // The plain text 0123456789ABCDEF goes into the cipher as 67 45 23 01 EF CD AB 89, and the
        // result is swapped back before it is compared.
        std::string block = korvoSwapHalves(korvoUnhex(v.plain));
        // Works in place on the 8 bytes of block. The decipher call below starts from this
        // ciphertext, so its check covers the way back as well.
        sysens::encipherBlocks(key, reinterpret_cast<unsigned char*>(&block[0]), 8);
        EXPECT_EQ(v.cipher, korvoHex(korvoSwapHalves(block)));
        sysens::decipherBlocks(key, reinterpret_cast<unsigned char*>(&block[0]), 8);
        EXPECT_EQ(v.plain, korvoHex(korvoSwapHalves(block)));
    }
}

// n bytes give (n AND NOT 7) + 8: the last block padded with zeros, or one
// more block of zeros.
TEST(BundleCipher, BundleLengths)
{
    const sysens::BundleKey key = korvoKey("F0E1D2C3B4A5968778695A4B3C2D1E0F");
    const std::string a16 = "0123456789abcdef";
    const std::string a17 = a16 + "g";
    // 16 bytes fill two blocks and get a third of zeros, 16 + 8 = 24. 17 bytes reach into the
    // third block, which is filled up with 7 zeros, and also give 24.
    const std::string b16 = sysens::encipherBundle(a16, key);
    const std::string b17 = sysens::encipherBundle(a17, key);
    ASSERT_EQ(24u, b16.size());
    ASSERT_EQ(24u, b17.size());
    EXPECT_EQ(b16.substr(0, 16), b17.substr(0, 16));  // each block on its own
    // Deciphering keeps the padding: the original length is not stored, so a caller gets 1 to 8
    // zero bytes behind the data and has to cope with them.
    EXPECT_EQ(a16 + std::string(8, '\0'), sysens::decipherBundle(b16, key));
    EXPECT_EQ(a17 + std::string(7, '\0'), sysens::decipherBundle(b17, key));
    EXPECT_EQ(8u, sysens::encipherBundle("", key).size());
}

// A key text is exactly 32 hex digits in either case, with no separators. Byte 14 comes from
// digits 28 and 29, the upper-case EE.
TEST(BundleCipher, KeyTexts)
{
    sysens::BundleKey key{};
    EXPECT_TRUE(sysens::parseBundleKey("00112233445566778899aabbccddEEFF", key));
    EXPECT_EQ(0xEE, key[14]);
    // In turn: no text, 33 digits, the right length but ending in letters that are no hex digits,
    // and a blank between two halves of 16 digits.
    for (const char* bad :
         {"", "0011223344556677889900aabbccddee0", "00112233445566778899aabbccddeeGG",
          "0011223344556677 8899aabbccddeeff"})
        EXPECT_FALSE(sysens::parseBundleKey(bad, key)) << bad;
}

// A bundle fixture: the registry store and the temporary directory of the
// process point at folders of the test.
struct KorvoDataTest : ::testing::Test {
    TempDir dir;
    std::string previousTmp;
    // Tells an unset TMPDIR from one set to an empty text, so that TearDown() can either put the
    // old value back or remove the variable.
    bool hadTmp = false;

    void SetUp() override
    {
        // The registry root and TMPDIR belong to the whole process, so both are redirected before
        // a test saves or reads anything. The store starts without a BundleKey setting, and the
        // default key applies until setKeySetting() is called.
        win::setRegistryStoreRoot(dir / "registry");
        fs::create_directories(dir / "tmp");
        if (const char* t = ::getenv("TMPDIR")) {
            hadTmp = true;
            // The text is copied before setenv() is called, because the pointer from getenv() may
            // no longer be valid once the variable changes.
            previousTmp = t;
        }
        ::setenv("TMPDIR", (dir / "tmp").c_str(), 1);
        fs::create_directories(dir / "src/bars");
        writeFile(dir / "src/cam.ic0", "camera zero");
        // Noise keeps its size under compression, so these 3000 bytes make the bundle larger than
        // the 2048-byte limit in FullDiskKeepsThePreviousBundle.
        writeFile(dir / "src/cam.ic1", korvoNoise(3000));
        writeFile(dir / "src/Calib.ini", "[calib]\r\n");
        // The blank in this name and the empty file after it are both deliberate edge cases: the
        // name must come back unchanged, and a member of no bytes must still be listed.
        writeFile(dir / "src/probe A.spd", "stylus A");
        writeFile(dir / "src/probeB.spd", "");
        // Gives each bar four files whose content is their own name. A file unpacked under the
        // wrong name would show in its text.
        for (const std::string bar : {"Bar-1", "Long"})
            for (const std::string suffix :
                 {"-horiz.sb", "-45deg.sb", "-horiz_info.txt", "-45deg_info.txt"})
                writeFile(dir / ("src/bars/" + bar + suffix), bar + suffix);
        fs::create_directories(dir / "dest");
    }
    // Runs after a failed ASSERT too, so the redirected registry root and TMPDIR do not reach the
    // next test.
    void TearDown() override
    {
        win::setRegistryStoreRoot("");
        if (hadTmp)
            ::setenv("TMPDIR", previousTmp.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }

    // The map keys A and B differ from the file names on purpose. Reading gives back the file
    // names without extension, "probe A" and "probeB", so the keys given here are not kept in the
    // bundle.
    StringMap styluses() const
    {
        return {{"A", dir / "src/probe A.spd"}, {"B", dir / "src/probeB.spd"}};
    }
    // Both bars share one folder, given once without and once with a closing slash, and both
    // spellings have to work.
    StringMap bars() const { return {{"Bar-1", dir / "src/bars"}, {"Long", dir / "src/bars/"}}; }
    bool saveAll(const std::string& bundle) const
    {
        return saveKorvoData(bundle, dir / "src/cam.ic0", dir / "src/cam.ic1", styluses(), bars(),
                             dir / "src/Calib.ini");
    }

    // The outputs start with marker values instead of empty ones. A result of "" or an empty map
    // then proves that the reader cleared it, while a remaining "?" proves that it was left alone.
    struct Read {
        bool ok = false;
        std::string date = "?", cam0 = "?", cam1 = "?", parameters = "?";
        StringMap styluses{{"x", "y"}}, bars{{"x", "y"}};
    };
    // Unpacks into the same dest folder on each call, so files from an earlier read in the same
    // test are still there. The markers in Read are fresh each time.
    Read read(const std::string& bundle) const
    {
        Read r;
        r.ok = readKorvoData(bundle, dir / "dest", r.date, r.cam0, r.cam1, r.styluses, r.bars,
                             r.parameters);
        return r;
    }
    bool tmpIsEmpty() const { return fs::is_empty(dir / "tmp"); }

    // May be called again in one test to replace the value. A failed ASSERT leaves this helper but
    // not the calling test, which would go on with the old setting.
    void setKeySetting(const std::string& text) const
    {
        win::RegKey key = win::RegKey::root(win::RegRoot::LocalMachine);
        // The variable key is both the parent passed in and the result, so each round goes one
        // level deeper and the loop ends on PARAMS, where the value is written.
        for (const char* name : {"SOFTWARE", "Tolvane 3D", "Korvo", "0.0", "PARAMS"})
            ASSERT_EQ(win::RegStatus::Ok,
                      win::regCreateKey(key, name, win::RegAccess::ReadWrite, key));
        ASSERT_EQ(win::RegStatus::Ok, win::regSetString(key, "BundleKey", text));
    }
};

// Uses local time, as the date in the bundle is compared with this text. 2 March 2024 gives
// 20240302, eight characters and a terminator, which fit in the 16-byte buffer.
std::string korvoToday()
{
    const time_t now = ::time(nullptr);
    struct tm local;
    ::localtime_r(&now, &local);
    char text[16];
    ::strftime(text, sizeof text, "%Y%m%d", &local);
    return text;
}

// Follows one full bundle through three views: the outputs of the reader, the files below dest,
// and the member list of the deciphered archive.
TEST_F(KorvoDataTest, EveryMemberRoundTrips)
{
    const std::string bundle = dir / "out.bdl";
    ASSERT_TRUE(saveAll(bundle));
    EXPECT_TRUE(tmpIsEmpty());
    // The cipher works on 8-byte blocks and the padding fills the last one, so the size of a
    // bundle is a multiple of 8.
    EXPECT_EQ(0u, fs::file_size(bundle) % 8);

    const Read r = read(bundle);
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(tmpIsEmpty());
    const std::string brevd = dir / "dest/Brevd";
    EXPECT_EQ(korvoToday(), r.date);
    EXPECT_EQ(brevd + "/Brevon/cam.ic0", r.cam0);
    EXPECT_EQ(brevd + "/Brevon/cam.ic1", r.cam1);
    EXPECT_EQ(brevd + "/Brevon/Parameters.ini", r.parameters);
    EXPECT_EQ((StringMap{{"probe A", brevd + "/Trovix/probe A.spd"},
                         {"probeB", brevd + "/Trovix/probeB.spd"}}),
              r.styluses);
    // For a bar the reader returns the folder, not a file, and it is the same for both. The caller
    // has to build the file names from the bar name and the suffixes.
    EXPECT_EQ((StringMap{{"Bar-1", brevd + "/ScaleBars"}, {"Long", brevd + "/ScaleBars"}}), r.bars);
    EXPECT_EQ("camera zero", readFile(r.cam0));
    EXPECT_EQ(korvoNoise(3000), readFile(r.cam1));
    EXPECT_EQ("[calib]\r\n", readFile(r.parameters));
    EXPECT_EQ("stylus A", readFile(brevd + "/Trovix/probe A.spd"));
    EXPECT_EQ("Long-45deg_info.txt", readFile(brevd + "/ScaleBars/Long-45deg_info.txt"));
    EXPECT_EQ((std::set<std::string>{"Brevon", "ScaleBars", "Trovix", "date.txt"}),
              testsupport::folderEntries(brevd));
    // Two bars with four files each.
    EXPECT_EQ(8u, testsupport::folderEntries(brevd + "/ScaleBars").size());

    // Deciphered with the default key, the bundle is the zlib archive of the
    // members in order, with the Part's names.
    sysens::BundleKey key;
    ASSERT_TRUE(sysens::readBundleKey(key));
    // The plain file still ends in the zero padding of the cipher, so the archive must open in
    // spite of the bytes behind its end.
    writeFile(dir / "plain", sysens::decipherBundle(readFile(bundle), key));
    sysens::archive ar;
    ar.setCompressionMode(sysens::ZlibCM);
    ar.open(dir / "plain", sysens::ReadOM);
    // The order is fixed: the date, the cameras, the parameter file, then styluses and bars in the
    // sorted order of their maps. Separators are backslashes in the archive and slashes once
    // unpacked.
    std::vector<std::string> names;
    for (const auto& m : ar.entries()) names.push_back(m.name());
    EXPECT_EQ((std::vector<std::string>{
                  "date.txt", "Brevon\\cam.ic0", "Brevon\\cam.ic1", "Brevon\\Parameters.ini",
                  "Trovix\\probe A.spd", "Trovix\\probeB.spd", "ScaleBars\\Bar-1-horiz.sb",
                  "ScaleBars\\Bar-1-45deg.sb", "ScaleBars\\Bar-1-horiz_info.txt",
                  "ScaleBars\\Bar-1-45deg_info.txt", "ScaleBars\\Long-horiz.sb",
                  "ScaleBars\\Long-45deg.sb", "ScaleBars\\Long-horiz_info.txt",
                  "ScaleBars\\Long-45deg_info.txt"}),
              names);
}

// Without both camera images and without a parameter file, none is given
// back; the parameter output keeps its value.
TEST_F(KorvoDataTest, PartialBundles)
{
    const std::string bundle = dir / "part.bdl";
    ASSERT_TRUE(saveKorvoData(bundle, dir / "src/cam.ic0", "", {}, {}, ""));
    const Read r = read(bundle);
    ASSERT_TRUE(r.ok);
    // The camera zero image is in this bundle, yet its path is not reported: the two images are
    // given as a pair or not at all.
    EXPECT_EQ("", r.cam0);
    EXPECT_EQ("", r.cam1);
    EXPECT_EQ("?", r.parameters);
    // The entry {"x", "y"} set by Read has to disappear, so the reader empties the maps even when
    // the bundle has nothing for them.
    EXPECT_TRUE(r.styluses.empty());
    EXPECT_TRUE(r.bars.empty());
    EXPECT_EQ(korvoToday(), r.date);
}

// Two ".ic0" files in the camera folder: neither camera image is given.
TEST_F(KorvoDataTest, TwoCameraZeroImagesGiveNone)
{
    const std::string bundle = dir / "out.bdl";
    ASSERT_TRUE(saveAll(bundle));
    // The extra file is planted before reading. It counts together with the unpacked cam.ic0,
    // which shows that the images are looked up by extension in the folder and that unpacking does
    // not clear the folder first.
    fs::create_directories(dir / "dest/Brevd/Brevon");
    writeFile(dir / "dest/Brevd/Brevon/old.ic0", "old");
    const Read r = read(bundle);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ("", r.cam0);
    EXPECT_EQ("", r.cam1);
}

TEST_F(KorvoDataTest, RefusedBundles)
{
    LogCapture log("Sensor");
    EXPECT_FALSE(read(dir / "none.bdl").ok);
    EXPECT_TRUE(log.contains("\"readKorvoData() " + (dir / "none.bdl") + " does not exist\""));
    EXPECT_FALSE(read(dir.path.string()).ok);  // a folder
    // A bundle is at least one block and has a size divisible by 8. These sizes are empty, one
    // byte short of a block and one byte short of three blocks.
    for (const std::size_t n : {0, 7, 23}) {
        writeFile(dir / "odd.bdl", std::string(n, 'x'));
        EXPECT_FALSE(read(dir / "odd.bdl").ok) << n;
    }
    EXPECT_TRUE(log.contains("\"readKorvoData() " + (dir / "odd.bdl") + " is not a data bundle\""));
    // 64 bytes pass the length rule, so this refusal has to come from the content, which does not
    // decipher to an archive.
    writeFile(dir / "noise.bdl", std::string(64, 'x'));
    EXPECT_FALSE(read(dir / "noise.bdl").ok);
    EXPECT_TRUE(tmpIsEmpty());
    // Asking for a missing bundle must not create it.
    EXPECT_FALSE(fs::exists(dir / "none.bdl"));
}

// Scale-bar names become member names: only plain names are taken.
TEST_F(KorvoDataTest, ScaleBarNamesMustBePlain)
{
    // A name is refused if it holds either kind of slash, is the parent folder or is empty. The
    // folder given with it exists, so the name is what makes the save fail.
    for (const char* name : {"../Bar", "a/b", "a\\b", "..", ""}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(saveKorvoData(dir / "bad.bdl", "", "", {}, {{name, dir / "src/bars"}}, ""));
        EXPECT_FALSE(fs::exists(dir / "bad.bdl"));
    }
    // A missing member file or bundle folder gives false, nothing behind.
    EXPECT_FALSE(saveKorvoData(dir / "bad.bdl", "", "", {{"X", dir / "src/none.spd"}}, {}, ""));
    // The sources are complete here; the folder meant to hold the bundle is what does not exist.
    EXPECT_FALSE(saveAll(dir / "no/such/folder.bdl"));
    EXPECT_TRUE(tmpIsEmpty());
}

// Saving over an existing bundle must leave the old content in place until the new one is
// complete. Opening the target for writing at the start would already have lost "previous".
TEST_F(KorvoDataTest, FullDiskKeepsThePreviousBundle)
{
    const std::string bundle = dir / "out.bdl";
    writeFile(bundle, "previous");
    {
        // The limit lasts until the end of this inner block, so the checks after it run without
        // it.
        testsupport::FileSizeLimit limit(2048);
        EXPECT_FALSE(saveAll(bundle));
    }
    EXPECT_EQ("previous", readFile(bundle));
    EXPECT_TRUE(tmpIsEmpty());
}

// The key comes from the setting; a malformed setting is refused without
// being shown.
TEST_F(KorvoDataTest, KeySetting)
{
    const std::string withDefault = dir / "default.bdl";
    // Saved before the setting exists and therefore enciphered with the default key. Moving
    // setKeySetting() above this line would take away the contrast tested below.
    ASSERT_TRUE(saveAll(withDefault));
    setKeySetting("00112233445566778899aabbccddeeff");
    const std::string withSetting = dir / "setting.bdl";
    ASSERT_TRUE(saveAll(withSetting));
    EXPECT_TRUE(read(withSetting).ok);
    // With another key the bundle deciphers to bytes that are no archive, so a changed setting
    // makes older bundles unreadable.
    EXPECT_FALSE(read(withDefault).ok);

    for (const char* bad : {"00112233445566778899aabbccddeeZZ", "0011", "secret-key-text"}) {
        setKeySetting(bad);
        // A new capture for each value, so the search for the bad text covers the messages of this
        // round.
        LogCapture log("Sensor");
        EXPECT_FALSE(saveAll(dir / "bad.bdl"));
        // This bundle was readable a moment ago. A malformed setting stops reading as well as
        // saving, and there is no silent return to the default key.
        EXPECT_FALSE(read(withSetting).ok);
        EXPECT_TRUE(log.contains("BundleKey"));
        EXPECT_FALSE(log.contains(bad));
        EXPECT_FALSE(fs::exists(dir / "bad.bdl"));
    }
    sysens::BundleKey key;
    // A store without the setting brings the default key back at once, which shows that the key is
    // not remembered from an earlier call.
    win::setRegistryStoreRoot(dir / "registry2");
    ASSERT_TRUE(sysens::readBundleKey(key));
    EXPECT_TRUE(sysens::isUsableBundleKey(key));
}

// A bundle carrying unsafe names or links writes nothing outside the
// destination.
TEST_F(KorvoDataTest, UnsafeBundleMembersAreRefused)
{
    sysens::BundleKey key;
    ASSERT_TRUE(sysens::readBundleKey(key));
    for (const char* name :
         {"..\\escaped", "Brevon\\..\\..\\escaped", "/tmp/escaped", "C:\\escaped"}) {
        SCOPED_TRACE(name);
        {
            // The archive object ends with this inner block, before readFile() takes the finished
            // file; there is no explicit close.
            sysens::archive ar;
            ar.setCompressionMode(sysens::ZlibCM);
            ar.open(dir / "evil", sysens::WriteOM);
            ar.add(fs::path(dir / "src/cam.ic0"), name);
        }
        // Enciphered with the valid key, so the bundle gets through deciphering and is refused for
        // its member name.
        writeFile(dir / "evil.bdl", sysens::encipherBundle(readFile(dir / "evil"), key));
        LogCapture log("Sensor");
        EXPECT_FALSE(read(dir / "evil.bdl").ok);
        EXPECT_TRUE(log.contains("unsafe member name"));
        EXPECT_FALSE(fs::exists(dir / "escaped"));
        // Seen from dest/Brevd, both "..\\escaped" and "Brevon\\..\\..\\escaped" would end up at
        // this path.
        EXPECT_FALSE(fs::exists(dir / "dest/escaped"));
    }
    fs::create_directories(dir / "outside");
    // The link below can be created only if nothing of that name exists. First Brevd itself is a
    // link, then a real Brevd holds a link named Trovix.
    fs::remove_all(dir / "dest/Brevd");
    fs::create_directory_symlink(dir / "outside", dir / "dest/Brevd");
    EXPECT_FALSE(read(dir / "evil.bdl").ok);
    // Removes the link and not the folder it points to, so outside is still there for the second
    // case.
    fs::remove(dir / "dest/Brevd");
    // The names in this bundle are the ordinary ones, so the link below is what makes the read
    // fail.
    ASSERT_TRUE(saveAll(dir / "good.bdl"));
    fs::create_directories(dir / "dest/Brevd");
    fs::create_directory_symlink(dir / "outside", dir / "dest/Brevd/Trovix");
    EXPECT_FALSE(read(dir / "good.bdl").ok);
    EXPECT_TRUE(fs::is_empty(dir / "outside"));
    EXPECT_TRUE(tmpIsEmpty());
}

// The pair is read from the camera memory images of the simulated head.
TEST_F(KorvoDataTest, LoadICFile)
{
    const simhead::Files files = simhead::writeFiles(dir / "src", "head");
    std::string id = "-", g0 = "-", g1 = "-";
    // Either file of the pair may be named; the other is found from it, and the results are the
    // same. The outputs are reset in each round so that values from the first cannot pass for
    // those of the second.
    for (const std::string& path : {files.ic0, files.ic1}) {
        SCOPED_TRACE(path);
        id = g0 = g1 = "-";
        ASSERT_TRUE(loadICFile(path, id, g0, g1));
        EXPECT_EQ("5001", id);
        EXPECT_EQ("00000000006fffe1", g0);
        EXPECT_EQ("00000000006fffe2", g1);
    }

    LogCapture log("Sensor");
    const std::string bad0 = dir / "bad.ic0";
    // Both files exist and have matching names, so the content is what is refused. The message
    // names the path that was passed in.
    writeFile(bad0, "not a memory image");
    writeFile(dir / "bad.ic1", "not a memory image");
    EXPECT_FALSE(loadICFile(bad0, id, g0, g1));
    EXPECT_TRUE(log.has(40000, "loadICFile (" + bad0 + ") incorrect files"));
    // Without its twin nothing is read.
    fs::remove(files.ic1);
    // The message gives two paths: the file asked for and the twin derived from its name.
    EXPECT_FALSE(loadICFile(files.ic0, id, g0, g1));
    EXPECT_TRUE(
        log.has(40000, "loadICFile (" + files.ic0 + ") " + files.ic1 + " could not be opened"));
    // This file exists and can be read; the extension is what is refused, with a message of its
    // own.
    EXPECT_FALSE(loadICFile(dir / "src/Calib.ini", id, g0, g1));
    EXPECT_TRUE(log.has(40000, "loadICFile (" + (dir / "src/Calib.ini") + ") incorrect file Name"));
    EXPECT_FALSE(loadICFile("", id, g0, g1));
    EXPECT_TRUE(log.has(40000, "loadICFile () could not be opened"));
    EXPECT_FALSE(loadICFile(dir / "none.ic0", id, g0, g1));
    EXPECT_TRUE(log.has(40000, "loadICFile (" + (dir / "none.ic0") + ") could not be opened"));
    EXPECT_FALSE(loadICFile(dir / "bad|name.ic0", id, g0, g1));
    EXPECT_TRUE(log.has(40000, "loadICFile (" + (dir / "bad|name.ic0") + ") unknown exception"));
    // The failed calls since the loop have not touched id, so a caller keeps its earlier value.
    EXPECT_EQ("5001", id);
}

}  // namespace
