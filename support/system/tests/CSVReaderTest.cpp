#include <gtest/gtest.h>

#include <log4cplus/loglevel.h>
#include <functional>
#include <string>
#include <vector>

#include "support/system/ICSVFile.h"
#include "support/system/SystemError.h"
#include "support/system/tests/TestFiles.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

// Opens the text as a file and hands back the rows read.
class Reader {
public:
    explicit Reader(const std::string& text, bool header = false, const std::string& sep = ";",
                    const char* start = nullptr, const char* end = nullptr)
    {
        const std::string path = _dir.write("data.csv", text);
        file.setSeparator(sep);
        if (start) file.setFileTags(start, end);
        file.setFileName(path);
        file.open(header);
    }
    ~Reader()
    {
        if (file.isOpen()) file.close();
    }

    Rows rows() const
    {
        Rows all;
        for (unsigned r = 0; r < file.getNbLines(); ++r) {
            all.emplace_back();
            for (unsigned c = 0; c < file.getLineNbCol(r); ++c)
                all.back().push_back(file.getValue(r, c));
        }
        return all;
    }

    systest::TempDir _dir;
    sys::ICSVFile file;
};

std::string failureOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const sys::SystemError& e) {
        return e.what();
    }
    return "no error";
}

bool says(const std::string& what, const std::string& message)
{
    return what.find("\"" + message + "\"") != std::string::npos;
}

}  // namespace

TEST(CSVReaderTest, LinesSplitAtEverySeparatorAndValuesAreTrimmed)
{
    struct Case {
        const char* line;
        const char* separator;
        std::vector<std::string> values;
    };
    const Case cases[] = {
        {"a;;b", ";", {"a", "", "b"}},
        {" x ;y ", ";", {"x", "y"}},
        {"a;", ";", {"a", ""}},
        {";a", ";", {"", "a"}},
        {"   ", ";", {""}},
        {"a\t; \tb", ";", {"a\t", "\tb"}},
        {"a,b;c", ";,", {"a", "b", "c"}},
        {"a,b;c", ";", {"a,b", "c"}},
        {"one value", ";", {"one value"}},
    };
    for (const auto& c : cases) {
        Reader reader(c.line, false, c.separator);
        EXPECT_EQ(reader.rows(), Rows{c.values}) << c.line;
        EXPECT_EQ(reader.file.getMaxNbCol(), c.values.size()) << c.line;
    }
}

TEST(CSVReaderTest, BlankLinesAndFinalLineBreakGiveRowsWithoutValues)
{
    Reader reader("a;b;c\n\n1\n");
    EXPECT_EQ(reader.rows(), (Rows{{"a", "b", "c"}, {}, {"1"}, {}}));
    EXPECT_EQ(reader.file.getLineNbCol(1), 0u);
    EXPECT_EQ(reader.file.getMaxNbCol(), 3u);
    for (unsigned col = 0; col < 3; ++col) EXPECT_EQ(reader.file.getValue(1, col), "MISSING_VALUE");
    EXPECT_EQ(reader.file.getValue(2, 2), "MISSING_VALUE");
    EXPECT_TRUE(says(failureOf([&] { reader.file.getValue(1, 3); }), "Invalid col idx"));
    EXPECT_TRUE(says(failureOf([&] { reader.file.getValue(4, 0); }), "Invalid row idx"));
    EXPECT_TRUE(says(failureOf([&] { reader.file.getLineNbCol(4); }), "Invalid row idx"));

    Reader crlf("a;b;c\r\n\r\n1\r\n");
    EXPECT_EQ(crlf.rows(), reader.rows());
}

TEST(CSVReaderTest, HeaderNamesColumns)
{
    Reader reader("x;y;z\n1;2\n", true);
    EXPECT_TRUE(reader.file.hasHeader());
    EXPECT_EQ(reader.file.getNbLines(), 2u);
    EXPECT_EQ(reader.file.getHeaderValueIdx("y"), 1u);
    EXPECT_EQ(reader.file.getHeaderValue(2), "z");
    EXPECT_EQ(reader.file.getValue(0, "y"), "2");
    EXPECT_EQ(reader.file.getValue(0, "z"), "MISSING_VALUE");
    EXPECT_TRUE(says(failureOf([&] { reader.file.getValue(0, 3); }), "Invalid col idx"));
    EXPECT_TRUE(says(failureOf([&] { reader.file.getHeaderValue(3); }), "Invalid colIdx"));
    EXPECT_TRUE(
        says(failureOf([&] { reader.file.getValue(0, "w"); }), "Can't find header value w"));

    Reader wide("a;b\n1;2;3\n", true);
    EXPECT_EQ(wide.file.getHeaderValue(2), "MISSING_VALUE");

    Reader twice("id;v;v\n1;2;3\n", true);
    EXPECT_EQ(twice.file.getHeaderValueIdx("id"), 0u);
    EXPECT_TRUE(
        says(failureOf([&] { twice.file.getHeaderValueIdx("v"); }), "Multiple header value v"));

    Reader none("x;y\n");
    EXPECT_TRUE(says(failureOf([&] { none.file.getHeaderValueIdx("x"); }),
                     "No header, can't find header value idx"));
    EXPECT_TRUE(says(failureOf([&] { none.file.getHeaderValue(0); }),
                     "No header, can't find header value idx"));
}

TEST(CSVReaderTest, TagsFrameTheData)
{
    Reader tagged("BEGIN\nh1;h2\n1;2\nEND\nignored;line\n", true, ";", "BEGIN", "END");
    EXPECT_EQ(tagged.rows(), (Rows{{"1", "2"}}));
    EXPECT_EQ(tagged.file.getHeaderValue(1), "h2");

    Reader lastLine("BEGIN\n1;2\nEND", false, ";", "BEGIN", "END");
    EXPECT_EQ(lastLine.rows(), (Rows{{"1", "2"}}));

    Reader crlf("BEGIN\r\n1;2\r\nEND\r\n", false, ";", "BEGIN", "END");
    EXPECT_EQ(crlf.rows(), (Rows{{"1", "2"}}));

    struct Case {
        const char* text;
        bool header;
        std::string message;
    };
    systest::TempDir dir;
    const Case cases[] = {
        {"BEGIN \n1\nEND\n", false, "Invalid file, can't find file start tag"},
        {"BEGIN\n1\n", false, "Invalid file, can't find file end tag"},
        {"", false, "Empty file " + (dir.path() / "t.csv").string()},
        {"BEGIN", false, "Empty file " + (dir.path() / "t.csv").string()},
        {"BEGIN\nEND\n", true, "Invalid file, can't find header"},
    };
    for (const auto& c : cases) {
        sys::ICSVFile file;
        file.setFileTags("BEGIN", "END");
        file.setFileName(dir.write("t.csv", c.text));
        EXPECT_TRUE(says(failureOf([&] { file.open(c.header); }), c.message)) << c.text;
        EXPECT_TRUE(file.isOpen());  // a failed open leaves the reader open
        file.close();
    }
}

TEST(CSVReaderTest, StateChecksAndOneOpenPerNameAndTags)
{
    systest::TempDir dir;
    const std::string path = dir.write("a.csv", "BEGIN\n1\nEND\n");
    sys::ICSVFile file;
    EXPECT_TRUE(says(failureOf([&] { file.getNbLines(); }), "Open file before use"));
    EXPECT_TRUE(says(failureOf([&] { file.close(); }), "Open file before use"));
    EXPECT_TRUE(says(failureOf([&] { file.hasHeader(); }), "Open file before use"));
    EXPECT_TRUE(says(failureOf([&] { file.getValue(0, 0u); }), "Open file before use"));
    EXPECT_TRUE(says(failureOf([&] { file.begin(); }), "Open file before use"));
    EXPECT_TRUE(says(failureOf([&] { file.open(false); }), "Set File name before use"));
    file.close();

    const std::string missing = (dir.path() / "none.csv").string();
    file.setFileName(missing);
    EXPECT_TRUE(
        says(failureOf([&] { file.open(false); }), "Can't open file " + missing + " for read"));
    file.close();

    file.setFileTags("BEGIN", "END");
    file.setFileName(path);
    file.open(false);
    EXPECT_TRUE(says(failureOf([&] { file.setFileName(path); }), "Close file before use"));
    EXPECT_TRUE(says(failureOf([&] { file.setFileTags("a", "b"); }), "Close file before use"));
    EXPECT_EQ(file.getNbLines(), 1u);
    file.close();
    EXPECT_TRUE(says(failureOf([&] { file.getNbLines(); }), "Open file before use"));
    EXPECT_TRUE(says(failureOf([&] { file.getFileName(); }), "Set File name before use"));

    // Tags went with the close: the tag lines are now data.
    file.setFileName(path);
    file.open(false);
    EXPECT_EQ(file.getNbLines(), 4u);
    file.close();
}

TEST(CSVReaderTest, OpenReaderLogsOnDestruction)
{
    systest::TempDir dir;
    const std::string path = dir.write("a.csv", "1\n");
    systest::LogCapture log("System");
    {
        sys::ICSVFile file;
        file.setFileName(path);
        file.open(false);
    }
    EXPECT_TRUE(log.has(log4cplus::ERROR_LOG_LEVEL, "File " + path + " not close"));
}

TEST(CSVReaderTest, IteratorWalksEveryValueSkippingEmptyRows)
{
    Reader reader("a;b\n\nc\n\n\nd;e;f\n");
    const std::vector<std::string> values = {"a", "b", "c", "d", "e", "f"};
    std::vector<std::string> walked;
    for (auto it = reader.file.begin(); it != reader.file.end(); ++it) walked.push_back(*it);
    EXPECT_EQ(walked, values);

    std::vector<std::string> back;
    auto it = reader.file.end();
    while (it != reader.file.begin()) back.insert(back.begin(), *--it);
    EXPECT_EQ(back, values);

    auto c = reader.file.begin(2);
    EXPECT_EQ(*c, "c");
    EXPECT_EQ(*--c, "b");  // last value of the previous row with values
    EXPECT_EQ(c->size(), 1u);
    EXPECT_EQ(reader.file.begin(1).getRowIdx(), 2u);
    EXPECT_EQ(reader.file.end(0), reader.file.begin(1));
    EXPECT_EQ(reader.file.end(3), reader.file.begin(5));
}

TEST(CSVReaderTest, IteratorJumpsMatchSingleSteps)
{
    Reader reader("\na;b\n\nc\n\nd;e;f\n\n");
    const auto first = reader.file.begin();
    const auto last = reader.file.end();
    std::vector<sys::CSVFile::const_iterator> positions;
    for (auto it = first; it != last; ++it) positions.push_back(it);
    positions.push_back(last);
    ASSERT_EQ(positions.size(), 7u);

    const int count = static_cast<int>(positions.size());
    for (int from = 0; from < count; ++from) {
        for (int n = -count; n <= count; ++n) {
            const int to = from + n;
            const auto it = positions[from];
            if (to >= 0 && to < count) {
                EXPECT_EQ(it + n, positions[to]) << from << " + " << n;
                EXPECT_EQ(it - (-n), positions[to]) << from << " - " << -n;
                EXPECT_EQ(it + n > it, n > 0);
                EXPECT_EQ(it + n <= it, n <= 0);
            } else {
                EXPECT_NE(failureOf([&] { it + n; }), "no error") << from << " + " << n;
            }
        }
    }
}

TEST(CSVReaderTest, IteratorMisuseRaises)
{
    Reader reader("a;b\nc\n");
    Reader other("a\n");
    const sys::CSVFile::const_iterator detached;
    struct Case {
        std::function<void()> call;
        const char* message;
    };
    const Case cases[] = {
        {[&] { *detached; }, "Set file before use iterator"},
        {[&] { detached.getRowIdx(); }, "Set file before use iterator"},
        {[&] {
             auto it = detached;
             ++it;
         },
         "Set file before use iterator"},
        {[&] { (void)(reader.file.begin() < other.file.begin()); },
         "Can't compare iterators, files differ"},
        {[&] {
             auto it = reader.file.end();
             ++it;
         },
         "Can't increment iterator"},
        {[&] {
             auto it = reader.file.begin();
             it += 4;
         },
         "Can't increment iterator"},
        {[&] {
             auto it = reader.file.begin();
             --it;
         },
         "Can't decrement iterator"},
        {[&] { *reader.file.end(); }, "Invalid row idx"},
        {[&] { reader.file.begin(3); }, "Invalid row idx"},
        {[&] { reader.file.end(3); }, "Invalid row idx"},
    };
    for (const auto& c : cases) EXPECT_TRUE(says(failureOf(c.call), c.message)) << c.message;

    Reader empty("");
    EXPECT_EQ(empty.file.getNbLines(), 1u);  // the empty text after no line break
    EXPECT_EQ(empty.file.begin(), empty.file.end());
}
