/*
 * Runs the file handler against real files in a temporary folder and checks both the answers and
 * the bytes left on disk. The fixture names a file that does not exist yet and installs a
 * recorder, which appends one entry per answer. Since answers arrive within the call, a test can
 * inspect the entries right after each read or save.
 */
#include "platform/hwgate/PDHFile.h"

#include <string>
#include <vector>

namespace {

struct Answer {
    bool saved;
    bool ok;
    unsigned long offset;
    unsigned long size;
    std::string bytes;  // copied during the call
};

struct Recorder : DataHandlerCB {
    std::vector<Answer> answers;
    void onDataRed(bool ok, unsigned long offset, unsigned long size, unsigned char* b) override
    {
        // The bytes are valid only during the call, so they are copied. A failed read brings null
        // with the size asked for, and building a string from that range would be invalid.
        answers.push_back({false, ok, offset, size, b ? std::string(b, b + size) : std::string()});
    }
    void onDataSaved(bool ok, unsigned long offset, unsigned long size, unsigned char* b) override
    {
        answers.push_back({true, ok, offset, size, b ? std::string(b, b + size) : std::string()});
    }
    void onError() override {}
};

boost::shared_array<unsigned char> bytesOf(const std::string& text)
{
    boost::shared_array<unsigned char> b(new unsigned char[text.size()]);
    std::copy(text.begin(), text.end(), b.get());
    return b;
}

struct PDHFileTest : ::testing::Test {
    testsupport::TempDir dir;
    PDHFile file;
    boost::shared_ptr<Recorder> rec = boost::shared_ptr<Recorder>(new Recorder);
    PDHFileTest()
    {
        file.setFileAsBinary(true);
        file.setFilename(dir / "cam0.bin");
        file.setCB(rec);
    }
};

TEST_F(PDHFileTest, SavesAtFilePositionsAndExtendsTheFile)
{
    EXPECT_TRUE(file.isSrcAvailable());
    file.save(4, 3, bytesOf("abc"));
    ASSERT_EQ(rec->answers.size(), 1u);  // answered within the call
    EXPECT_TRUE(rec->answers[0].saved && rec->answers[0].ok);
    EXPECT_EQ(rec->answers[0].bytes, "abc");
    // The explicit length 7 is needed because the literal begins with a zero byte and would
    // otherwise give an empty string.
    EXPECT_EQ(testsupport::readFile(dir / "cam0.bin"), std::string("\0\0\0\0abc", 7));
    // A save inside the file must replace bytes 1 and 2 only, keeping the length and the tail.
    file.save(1, 2, bytesOf("XY"));
    EXPECT_EQ(testsupport::readFile(dir / "cam0.bin"), std::string("\0XY\0abc", 7));
    EXPECT_EQ(file.getError(), DataHandler::DHE_None);
}

TEST_F(PDHFileTest, ReadsSpansAndTheWholeFile)
{
    testsupport::writeFile(dir / "cam0.bin", "0123456789");
    file.read(2, 3);
    file.read(0, DataHandler::kWholeSource);
    file.read(7, DataHandler::kWholeSource);
    // Offset 10 is exactly the end of the 10 bytes, so an empty read there is still a success.
    file.read(10, 0);
    ASSERT_EQ(rec->answers.size(), 4u);
    EXPECT_EQ(rec->answers[0].bytes, "234");
    EXPECT_EQ(rec->answers[1].bytes, "0123456789");
    EXPECT_EQ(rec->answers[1].size, 10u);
    EXPECT_EQ(rec->answers[2].bytes, "789");
    EXPECT_TRUE(rec->answers[3].ok);
    EXPECT_EQ(rec->answers[3].size, 0u);
}

TEST_F(PDHFileTest, ReadPastTheEndOrOfAMissingFileFails)
{
    testsupport::writeFile(dir / "cam0.bin", "0123");
    // Two bytes remain from offset 2, one fewer than asked; no partial data is delivered.
    file.read(2, 3);
    file.read(5, DataHandler::kWholeSource);
    // The offset alone is far past the 4 bytes, so this fails whatever the size.
    file.read(0xFFFFFFF0ul, 0xFFFFFF00ul);
    PDHFile missing;
    // The folder is absent too, so even the save cannot create the file.
    missing.setFilename(dir / "none/x.bin");
    missing.setCB(rec);
    EXPECT_FALSE(missing.isSrcAvailable());
    missing.read(0, 1);
    missing.save(0, 1, bytesOf("a"));
    // Three reads of the first handler plus a read and a save of the second, all recorded by the
    // shared receiver.
    ASSERT_EQ(rec->answers.size(), 5u);
    for (const Answer& a : rec->answers) {
        EXPECT_FALSE(a.ok);
        if (!a.saved) {
            EXPECT_TRUE(a.bytes.empty());
        }
    }
    EXPECT_EQ(file.getError(), DataHandler::DHE_Failed);
    EXPECT_EQ(missing.getError(), DataHandler::DHE_Failed);
}

TEST_F(PDHFileTest, WithoutAFileNameNothingIsAvailable)
{
    PDHFile unnamed;
    EXPECT_FALSE(unnamed.isSrcAvailable());
}

}  // namespace
