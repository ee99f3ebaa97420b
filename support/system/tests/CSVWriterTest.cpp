#include <gtest/gtest.h>

#include <log4cplus/fileappender.h>
#include <log4cplus/layout.h>
#include <log4cplus/logger.h>

#include <functional>
#include <string>
#include <vector>

#include "support/system/ICSVFile.h"
#include "support/system/OCSVFile.h"
#include "support/system/SystemError.h"
#include "support/system/tests/TestFiles.h"

namespace {

std::vector<std::string> messages(const systest::LogCapture& log)
{
    std::vector<std::string> lines;
    for (const auto& e : log.events()) lines.push_back(e.second);
    return lines;
}

std::string csvWriterTestFailureOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const sys::SystemError& e) {
        return e.what();
    }
    return "no error";
}

bool csvWriterTestSays(const std::string& what, const std::string& message)
{
    return what.find("\"" + message + "\"") != std::string::npos;
}

}  // namespace

TEST(CSVWriterTest, ColumnsAreAlignedOverHeaderAndRows)
{
    systest::LogCapture log("csvtest.aligned");
    sys::OCSVFile file;
    file.setLoggerName("csvtest.aligned");
    file.open(true);
    file << "Id"
         << "Name" << sys::endLine;
    file << 1 << "alpha" << sys::endLine;
    file << "22"
         << "b" << sys::endLine;
    EXPECT_EQ(file.getCurRowIdx(), 1);
    EXPECT_EQ(file.getCurColIdx(), 1u);
    file.close();
    EXPECT_EQ(messages(log), (std::vector<std::string>{"Id;Name ;", "1 ;alpha;", "22;b    ;"}));
    for (const auto& e : log.events()) EXPECT_EQ(e.first, log4cplus::INFO_LOG_LEVEL);
}

TEST(CSVWriterTest, TextsCarrySeveralValuesAndLines)
{
    systest::LogCapture log("csvtest.texts");
    sys::OCSVFile file;
    file.setLoggerName("csvtest.texts");
    file.open(false);
    file << "a;b"
         << ";;"
         << "" << 2.5 << "\nx\n\n"
         << "y" << sys::endLine << sys::endLine << "z";
    file << " padded ";
    file.close();
    // Widths: the longest value of each column; a row without values is empty.
    EXPECT_EQ(messages(log),
              (std::vector<std::string>{"a;b       ;2.5;", "x;", "", "y;", "z; padded ;"}));
}

TEST(CSVWriterTest, TagsFrameTheLinesUnpadded)
{
    systest::LogCapture log("csvtest.tags");
    sys::OCSVFile file;
    file.setFileTags("BEGIN", "END");
    file.setLoggerName("csvtest.tags");
    file.open(false);
    file << "long value" << sys::endLine << "v";
    file.close();
    EXPECT_EQ(messages(log),
              (std::vector<std::string>{"BEGIN", "long value;", "v         ;", "END"}));
}

TEST(CSVWriterTest, WrittenFileReadsBackWithTheSameValues)
{
    systest::TempDir dir;
    const std::string path = (dir.path() / "out.csv").string();
    {
        log4cplus::Logger logger = log4cplus::Logger::getInstance("csvtest.file");
        log4cplus::SharedAppenderPtr appender(new log4cplus::FileAppender(path));
        appender->setLayout(std::make_unique<log4cplus::PatternLayout>("%m%n"));
        logger.addAppender(appender);
        logger.setAdditivity(false);
        logger.setLogLevel(log4cplus::INFO_LOG_LEVEL);

        sys::OCSVFile file;
        file.setSeparator(",");
        file.setLoggerName("csvtest.file");
        file.open(true);
        file << "x"
             << "label" << sys::endLine;
        file << 1.5 << " spaced " << sys::endLine;
        file << -20 << "q";
        file.close();
        logger.removeAllAppenders();
    }
    EXPECT_EQ(dir.read("out.csv"), "x  ,label   ,\n1.5, spaced ,\n-20,q       ,\n");

    sys::ICSVFile reader;
    reader.setSeparator(",");
    reader.setFileName(path);
    reader.open(true);
    EXPECT_EQ(reader.getHeaderValue(1), "label");
    ASSERT_EQ(reader.getNbLines(), 3u);     // with the final row of no values
    EXPECT_EQ(reader.getLineNbCol(0), 3u);  // one empty value after the last separator
    EXPECT_EQ(reader.getValue(0, "x"), "1.5");
    EXPECT_EQ(reader.getValue(0, "label"), "spaced");
    EXPECT_EQ(reader.getValue(1, 0u), "-20");
    EXPECT_EQ(reader.getValue(1, 2u), "");
    EXPECT_EQ(reader.getLineNbCol(2), 0u);
    reader.close();
}

TEST(CSVWriterTest, HeaderLineNeedsADataValue)
{
    systest::LogCapture log("csvtest.header");
    sys::OCSVFile file;
    file.setLoggerName("csvtest.header");
    file.open(true);
    file << "a"
         << "b" << sys::endLine;
    EXPECT_EQ(file.getCurRowIdx(), -1);
    EXPECT_TRUE(
        csvWriterTestSays(csvWriterTestFailureOf([&] { file.close(); }), "Init header before use"));
    EXPECT_TRUE(file.isOpen());
    EXPECT_TRUE(log.events().empty());
    file << "1";
    file.close();
    EXPECT_EQ(messages(log), (std::vector<std::string>{"a;b;", "1;"}));
}

TEST(CSVWriterTest, ReuseStartsTheNextHeaderCleanly)
{
    systest::LogCapture log("csvtest.reuse");
    sys::OCSVFile file;
    for (const char* head : {"first", "second"}) {
        file.setLoggerName("csvtest.reuse");
        file.open(true);
        file << head << sys::endLine << 1 << sys::endLine;
        file.close();
    }
    EXPECT_EQ(messages(log), (std::vector<std::string>{"first;", "1    ;", "second;", "1     ;"}));
}

TEST(CSVWriterTest, StateChecks)
{
    sys::OCSVFile file;
    EXPECT_TRUE(csvWriterTestSays(csvWriterTestFailureOf([&] { file.open(false); }),
                                  "Set Logger name before use"));
    EXPECT_TRUE(file.isOpen());
    EXPECT_TRUE(csvWriterTestSays(csvWriterTestFailureOf([&] { file.setLoggerName("x"); }),
                                  "Close file before use"));
    file.close();
    EXPECT_TRUE(csvWriterTestSays(csvWriterTestFailureOf([&] { file.getLoggerName(); }),
                                  "Set Logger name before use"));

    // Nothing goes out when the logger does not take info messages.
    systest::LogCapture log("csvtest.quiet");
    log4cplus::Logger::getInstance("csvtest.quiet").setLogLevel(log4cplus::WARN_LOG_LEVEL);
    file.setLoggerName("csvtest.quiet");
    file.open(false);
    file << "v";
    file.close();
    EXPECT_TRUE(log.events().empty());
    EXPECT_TRUE(csvWriterTestSays(csvWriterTestFailureOf([&] { file.getLoggerName(); }),
                                  "Set Logger name before use"));
}

TEST(CSVWriterTest, OpenWriterLogsOnDestructionAndWritesNothing)
{
    systest::LogCapture system("System");
    systest::LogCapture data("csvtest.lost");
    {
        sys::OCSVFile file;
        file.setLoggerName("csvtest.lost");
        file.open(false);
        file << "v";
    }
    EXPECT_TRUE(system.has(log4cplus::ERROR_LOG_LEVEL, "File csvtest.lost not close"));
    EXPECT_TRUE(data.events().empty());
}
