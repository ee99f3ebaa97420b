#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <boost/make_shared.hpp>
#include <sys/stat.h>

#include "devices/wandmock/PDHSimu.h"
#include "platform/hwgate/DataHandlerCB.h"
#include "testing/TestSupport.h"

namespace {

struct Answer {
    bool ok;
    unsigned long offset, length;
    std::string bytes;
    bool operator==(const Answer& o) const
    {
        return ok == o.ok && offset == o.offset && length == o.length && bytes == o.bytes;
    }
};

std::ostream& operator<<(std::ostream& os, const Answer& a)
{
    return os << "{" << a.ok << "," << a.offset << "," << a.length << ",\"" << a.bytes << "\"}";
}

struct Answers : DataHandlerCB {
    std::vector<Answer> red, saved;
    void onDataRed(bool ok, unsigned long offset, unsigned long length, unsigned char* data) override
    {
        red.push_back({ok, offset, length, bytes(ok, length, data)});
    }
    void onDataSaved(bool ok, unsigned long offset, unsigned long length, unsigned char* data) override
    {
        saved.push_back({ok, offset, length, bytes(ok, length, data)});
    }
    void onError() override {}
    static std::string bytes(bool ok, unsigned long length, unsigned char* data)
    {
        return ok && data ? std::string(reinterpret_cast<char*>(data), length) : "";
    }
};

boost::shared_array<unsigned char> block(const std::string& text)
{
    boost::shared_array<unsigned char> b(new unsigned char[text.size()]);
    std::copy(text.begin(), text.end(), b.get());
    return b;
}

struct Handler : ::testing::Test {
    Handler()
    {
        testsupport::writeFile(file, "0123456789");
        handler.setCB(answers);
    }
    testsupport::TempDir dir;
    std::string file = dir / "probe.spd";
    boost::shared_ptr<Answers> answers = boost::make_shared<Answers>();
    PDHSimu handler;
};

}  // namespace

TEST_F(Handler, ReadsOfTheFile)
{
    handler.setFilename(file);
    EXPECT_TRUE(handler.isSrcAvailable());
    const unsigned long whole = DataHandler::kWholeSource;
    struct Case {
        unsigned long offset, length;
        Answer answer;
        DataHandler::DHError error;
    } cases[] = {
        {0, whole, {true, 0, 10, "0123456789"}, DataHandler::DHE_None},
        {4, whole, {true, 4, 6, "456789"}, DataHandler::DHE_None},
        {10, whole, {true, 10, 0, ""}, DataHandler::DHE_None},
        {11, whole, {false, 11, whole, ""}, DataHandler::DHE_None},
        {2, 3, {true, 2, 3, "234"}, DataHandler::DHE_None},
        {8, 5, {false, 8, 5, ""}, DataHandler::DHE_SeekFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.offset) + "+" + std::to_string(c.length));
        PDHSimu one;
        one.setCB(answers);
        one.setFilename(file);
        answers->red.clear();
        one.read(c.offset, c.length);
        ASSERT_EQ(answers->red.size(), 1u);
        EXPECT_EQ(answers->red[0], c.answer);
        EXPECT_EQ(one.getError(), c.error);
    }
}

TEST_F(Handler, ReadOnlyFilesRead)
{
    ASSERT_EQ(chmod(file.c_str(), 0444), 0);
    handler.setFilename(file);
    handler.read(0, DataHandler::kWholeSource);
    ASSERT_EQ(answers->red.size(), 1u);
    EXPECT_EQ(answers->red[0], (Answer{true, 0, 10, "0123456789"}));

    // A running program cannot be opened for writing, even with every right.
    PDHSimu program;
    program.setCB(answers);
    program.setFilename("/proc/self/exe");
    program.read(0, 4);
    ASSERT_EQ(answers->red.size(), 2u);
    EXPECT_EQ(answers->red[1], (Answer{true, 0, 4, "\x7f" "ELF"}));
}

TEST_F(Handler, MissingFileAnswersFalse)
{
    handler.setFilename(file);
    boost::filesystem::remove(file);
    testsupport::LogCapture log("WandMock");
    handler.read(0, 4);
    ASSERT_EQ(answers->red.size(), 1u);
    EXPECT_EQ(answers->red[0], (Answer{false, 0, 4, ""}));
    EXPECT_EQ(handler.getError(), DataHandler::DHE_Failed);
    EXPECT_TRUE(log.contains("PDHSimu::read() fopen failed "));
}

TEST_F(Handler, OneRequestWaitsForTheFile)
{
    handler.read(0, DataHandler::kWholeSource);
    EXPECT_FALSE(handler.isSrcAvailable());
    EXPECT_TRUE(answers->red.empty());
    EXPECT_TRUE(testsupport::raises([&] { handler.read(0, 1); },
                                    "PDHSimu::read() device not available & cannot memorize more "
                                    "than one action"));
    EXPECT_TRUE(testsupport::raises([&] { handler.save(0, 1, block("x")); },
                                    "PDHSimu::save() device not available & cannot memorize more "
                                    "than one action"));
    handler.setFilename(file);
    ASSERT_EQ(answers->red.size(), 1u);
    EXPECT_EQ(answers->red[0], (Answer{true, 0, 10, "0123456789"}));
    EXPECT_TRUE(answers->saved.empty());
    // Later requests go to the file at once.
    handler.read(1, 1);
    EXPECT_EQ(answers->red.size(), 2u);
}

TEST_F(Handler, SaveBeforeTheFileIsWrittenAtItBytesUnchanged)
{
    const std::string text = "<a>\r\nb\nc\r</a>";
    handler.save(2, text.size(), block(text));
    EXPECT_TRUE(answers->saved.empty());
    handler.setFilename(file);
    ASSERT_EQ(answers->saved.size(), 1u);
    EXPECT_EQ(answers->saved[0], (Answer{true, 2, text.size(), text}));
    EXPECT_EQ(testsupport::readFile(file), "01" + text);
}

TEST_F(Handler, SavesCreateOrUpdateInPlace)
{
    handler.setFilename(file);
    handler.save(3, 2, block("ab"));
    EXPECT_EQ(testsupport::readFile(file), "012ab56789");
    handler.setFileAsBinary(true);
    handler.save(8, 3, block("xyz"));
    EXPECT_EQ(testsupport::readFile(file), "012ab567xyz");

    // A file gone since: made again, the data at its start.
    boost::filesystem::remove(file);
    handler.setFileAsBinary(false);
    handler.save(5, 4, block("new\n"));
    EXPECT_EQ(testsupport::readFile(file), "new\n");
    ASSERT_EQ(answers->saved.size(), 3u);
    for (const Answer& a : answers->saved) EXPECT_TRUE(a.ok);
}

TEST_F(Handler, SaveThatCannotOpenAnswersFalse)
{
    // A folder exists but does not open for update.
    const std::string folder = dir / "folder.spd";
    boost::filesystem::create_directory(folder);
    handler.setFilename(folder);
    testsupport::LogCapture log("WandMock");
    handler.save(0, 1, block("x"));
    ASSERT_EQ(answers->saved.size(), 1u);
    EXPECT_FALSE(answers->saved[0].ok);
    EXPECT_EQ(handler.getError(), DataHandler::DHE_Failed);
    EXPECT_TRUE(log.contains("PDHSimu::save() fopen failed "));
}

TEST_F(Handler, Refusals)
{
    PDHSimu alone;
    EXPECT_TRUE(testsupport::raises([&] { alone.read(0, 1); },
                                    "PDHSimu::read() CB function not defined"));
    EXPECT_TRUE(testsupport::raises([&] { alone.save(0, 1, block("x")); },
                                    "PDHSimu::save() CB function not defined"));
    const std::string missing = dir / "missing.spd";
    EXPECT_TRUE(testsupport::raises([&] { handler.setFilename(missing); },
                                    "PDHSimu::setFilename() file does not exist " + missing));
    EXPECT_FALSE(handler.isSrcAvailable());
}
