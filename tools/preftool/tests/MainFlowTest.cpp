// The main flow of the program: parsing, --version and --help, the presence
// rules, the type texts, the setting names, the exit code and the failure
// notice.
#include "tools/preftool/tests/PrefToolTestSupport.h"

namespace {

using preftooltest::runTool;
using testing::HasSubstr;
using testing::StartsWith;

// Runs the built tool with whole command lines and checks the exit code, the console text and the
// failure notice on standard error. A failing run is expected to write this line and then its own
// arguments joined by blanks, which joinForNotice rebuilds for the comparison. Runs that answer
// --version or --help, or that contain the text --silent, must leave standard error empty.
const std::string kNotice = "Korvo Configuration failed with error -1\n";

TEST(PrefToolMain, VersionAndHelpAnswerBeforeAnyCheck)
{
    testsupport::TempDir dir("preftool");
    // The second line also has an unknown setting and lacks the files, but --version is answered
    // first and the exit code stays 0. The loop takes the list's element type from the first
    // element, so that one has to name it.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--version"}, {"--version", "-s", "Nope", "--Launch"}}) {
        const auto r = runTool(dir, args);
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.out, "PrefTool Version# 2.1\n");
        EXPECT_EQ(r.err, "");
    }
    // The setting is given to show that it has no influence: help prints the main description and
    // not the 2D group.
    const auto help = runTool(dir, {"--help", "-s", "2DOptions"});
    EXPECT_EQ(help.code, 0);
    EXPECT_THAT(help.out, StartsWith("Usage: \nMain options:\n"));
    for (const char* shown : {"Generic options", "Mandatory options", "main options", "--Setting",
                              "-T [ --Intype ] arg", "defines input file type (bin|xml|txt)"})
        EXPECT_THAT(help.out, HasSubstr(shown));
    // Not has no using declaration; it is found through the namespace of its argument, the matcher
    // returned by HasSubstr.
    EXPECT_THAT(help.out, Not(HasSubstr("2D options")));
    EXPECT_EQ(help.err, "");
}

// Runs that fail before anything is read or written: (arguments, exit code,
// console text, or its beginning when `prefix`).
TEST(PrefToolMain, RefusedCommandLines)
{
    struct Case {
        std::vector<std::string> args;
        std::string out;
        // When false, `out` is the whole console text, so an empty `out` means that nothing at all
        // was printed. When true, more text such as a usage may follow.
        bool prefix;
    };
    const std::string presence =
        "You must specify Setting name, In or Outfile filename and In or Outtype to perform\n";
    const std::string together = "Infile and Intype must always be specified together\n";
    const std::string usage2D = "Usage: \n2D options:\n";
    // Setting names, type texts and option names are matched with their case: 2dOptions, TXT, Bin
    // and --setting are all refused. A negative value for an unsigned option gives the same
    // message whether it is a separate word or follows an equals sign. User prints its message
    // without a usage, so that entry compares the whole text.
    const Case cases[] = {
        {{}, "", false},
        {{"-s", "Nope", "-o", "f", "-t", "bin"},
         "Unknown module 'Nope' in the --Setting option\n",
         false},
        {{"-s", "2dOptions", "-o", "f", "-t", "bin"},
         "Unknown module '2dOptions' in the --Setting option\n",
         false},
        {{"-o", "f", "-t", "bin"}, "", false},
        {{"-s", "2DOptions", "-i", "in"}, presence + usage2D, true},
        {{"-s", "2DOptions", "-i", "in", "-o", "f", "-t", "bin"}, together + usage2D, true},
        {{"-s", "2DOptions", "-o", "f", "-t", "TXT"},
         "Incorrect output file type\n" + usage2D,
         true},
        {{"-s", "2DOptions", "-i", "in", "-T", "Bin"},
         "Incorrect input file type\n" + usage2D,
         true},
        {{"-s", "CameraOptions", "-o", "f", "-t", "bin"}, "", false},
        {{"-s", "UserOptions", "-o", "f", "-t", "bin"}, "", false},
        {{"-s", "User", "-i", "in", "-T", "xml", "-t", "XML"},
         "Incorrect output file type\n",
         false},
        {{"-s", "3DOptions", "--Bogus"}, "Exception caught: unrecognised option '--Bogus'\n", true},
        {{"-s", "3DOptions", "--setting", "x"},
         "Exception caught: unrecognised option '--setting'\n",
         true},
        {{"-s", "3DOptions", "-o", "f", "-t", "bin", "--NearPlane", "-5"},
         "Exception caught: the argument ('-5') for option '--NearPlane' is invalid\n",
         true},
        {{"-s", "3DOptions", "-o", "f", "-t", "bin", "--NearPlane=-5"},
         "Exception caught: the argument ('-5') for option '--NearPlane' is invalid\n",
         true},
        {{"-s", "3DOptions", "-o", "f", "-t", "bin", "--NearPlane", "far"},
         "Exception caught: the argument ('far') for option '--NearPlane' is invalid\n",
         true},
        {{"-s", "3DOptions", "-o", "f", "-t", "bin", "--IdtfyDist", "1,5"},
         "Exception caught: the argument ('1,5') for option '--IdtfyDist' is invalid\n",
         true},
        {{"-s", "3DOptions", "-o", "f", "-t", "bin", "--NearPlane"},
         "Exception caught: the required argument for option '--NearPlane' is missing\n",
         true},
        {{"-s", "3DOptions", "-s", "2DOptions", "-o", "f", "-t", "bin"},
         "Exception caught: option '--Setting' cannot be specified more than once\n",
         true},
        {{"-s", "2DOptions", "-o", "f", "-t", "bin", "--Flip", "--Flip"},
         "Exception caught: option '--Flip' cannot be specified more than once\n",
         true},
        // Typed words that hold the option library's placeholders, as typed.
        {{"--Sensor", "%value%"},
         "Exception caught: the argument ('%value%') for option '--Sensor' is invalid\n",
         true},
        {{"-c%value%"},
         "Exception caught: the argument ('%value%') for option '--Serial' is invalid\n",
         true},
        {{"--Sensor=a%value%b%prefix%%%"},
         "Exception caught: the argument ('a%value%b%prefix%%%') for option '--Sensor' is invalid\n",
         true},
        {{"--x%original_token%"},
         "Exception caught: unrecognised option '--x%original_token%'\n",
         true},
        {{"--%canonical_option%"},
         "Exception caught: unrecognised option '--%canonical_option%'\n",
         true},
        {{"-s", "3DOptions", "-s", "%option%"},
         "Exception caught: option '--Setting' cannot be specified more than once\n",
         true},
    };
    testsupport::TempDir dir("preftool");
    for (const auto& c : cases) {
        // Serves twice: as the trace of a failing case and as the second line of the expected
        // notice.
        const std::string line = preftooltest::joinForNotice(c.args);
        SCOPED_TRACE(line);
        const auto r = runTool(dir, c.args);
        EXPECT_EQ(r.code, 255);
        if (c.prefix)
            EXPECT_THAT(r.out, StartsWith(c.out));
        else
            EXPECT_EQ(r.out, c.out);
        // rfind with position 0 can match only at the start, so this asks whether the text begins
        // with the prefix. The branch depends on the real output, so a case added with an
        // exception message gets the usage checks as well.
        if (r.out.rfind("Exception caught: ", 0) == 0) {
            // Then the usage of every group.
            EXPECT_THAT(r.out, HasSubstr("\nUsage: \nAllowed options:\n"));
            EXPECT_THAT(r.out, HasSubstr("SIImagePreview options"));
        }
        // The comparison is exact, so the arguments must come back as typed, including words with
        // percent signs.
        EXPECT_EQ(r.err, kNotice + line + "\n");
        EXPECT_EQ(testsupport::folderEntries(dir.path), std::set<std::string>{});
    }
}

TEST(PrefToolMain, SilentAnywhereSuppressesTheNotice)
{
    testsupport::TempDir dir("preftool");
    // The last entry holds --silent in the middle of a file name: the text counts wherever it
    // stands in the line, not just as an option of its own. The exit code remains 255, since only
    // the notice is dropped.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--silent"},
          {"--silent", "--Bogus"},
          {"-s", "2DOptions", "-o", "x--silenty", "-t", "bad"}}) {
        const auto r = runTool(dir, args);
        EXPECT_EQ(r.code, 255);
        EXPECT_EQ(r.err, "");
    }
}

TEST(PrefToolMain, HelpTextsAreUtf8)
{
    testsupport::TempDir dir("preftool");
    // An unknown option is used because its error prints the usage of every group, and the two
    // texts below belong to groups that --help leaves out.
    const auto r = runTool(dir, {"--Bogus"});
    // C2 B0 is the UTF-8 form of the degree sign and C3 A9 that of e with an acute accent. A hex
    // escape takes in all hex digits that follow, so the blank here and the letter t in the next
    // text are what end the escapes.
    EXPECT_THAT(r.out, HasSubstr("number of 45\xC2\xB0 scale bar acquisitions"));
    EXPECT_THAT(r.out, HasSubstr("\xC3\xA9tiquetage binaire (UChar or UShort)"));
}

}  // namespace
