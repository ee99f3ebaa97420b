/*
 * Checks how operator scripts are read, from text and from a file. Good scripts are compared step
 * by step, bad ones by the exact message they are refused with. The last test writes its script to
 * a temporary folder, because relative drop paths depend on where the script lies.
 */
#include "platform/operator/OperatorScript.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "testing/TestSupport.h"

using namespace oper;

TEST(OperatorScript, ReadsEveryStep)
{
    // Mixes in what must not disturb the reading: a comment line, a comment after a value, an
    // empty line, a '#' inside quotes and a CR before the line end.
    const std::vector<Step> s = parseScript(
        "# the sensor\n"
        "wait-window \"Sensor Simulator\"\n"
        "type 8015 \"1\"   # the address\n"
        "check 8100\n"
        "uncheck \"Connected Sensor\"\n"
        "\n"
        "click \"Accepter\"\n"
        "press 2 1500\n"
        "drop \"head # 1.bvi\"\n"
        "wait 250\r\n");
    // Ten lines give eight steps, as the comment line and the empty line give none.
    ASSERT_EQ(s.size(), 8u);
    EXPECT_EQ(s[0].kind, StepKind::WaitWindow);
    EXPECT_EQ(s[0].text, "Sensor Simulator");
    EXPECT_EQ(s[0].line, 2);
    EXPECT_EQ(s[1].kind, StepKind::Type);
    EXPECT_EQ(s[1].controlId, 8015);
    EXPECT_EQ(s[1].text, "1");
    EXPECT_EQ(s[2].kind, StepKind::Check);
    EXPECT_EQ(s[2].controlId, 8100);
    EXPECT_EQ(s[3].kind, StepKind::Uncheck);
    EXPECT_EQ(s[3].controlId, -1);
    EXPECT_EQ(s[3].controlCaption, "Connected Sensor");
    EXPECT_EQ(s[4].kind, StepKind::Click);
    EXPECT_EQ(s[4].controlCaption, "Accepter");
    EXPECT_EQ(s[4].line, 7);
    EXPECT_EQ(s[5].kind, StepKind::Press);
    EXPECT_EQ(s[5].controlId, 2);
    EXPECT_EQ(s[5].ms, 1500u);
    EXPECT_EQ(s[6].kind, StepKind::Drop);
    EXPECT_EQ(s[6].text, "head # 1.bvi");
    EXPECT_EQ(s[7].kind, StepKind::Wait);
    EXPECT_EQ(s[7].ms, 250u);
}

TEST(OperatorScript, RefusesBadLinesWithTheirNumber)
{
    const struct {
        const char* line;
        const char* message;
    } cases[] = {
        {"shout \"hello\"", "line 2: unknown step \"shout\""},
        {"click", "line 2: \"click\" takes 1 value"},
        {"type 8015", "line 2: \"type\" takes 2 values"},
        {"type 8015 1", "line 2: a text in quotes expected"},
        {"type \"Address\" \"1\"", "line 2: \"type\" takes the id of an edit control"},
        {"wait-window Sensor", "line 2: a title in quotes expected"},
        {"wait soon", "line 2: not a time in ms: \"soon\""},
        {"wait -5", "line 2: not a time in ms: \"-5\""},
        {"press 3 \"100\"", "line 2: not a time in ms: \"100\""},
        {"check 70000", "line 2: not a control id: \"70000\""},
        {"check \"\"", "line 2: empty caption"},
        {"drop head.bvi", "line 2: a path in quotes expected"},
        {"drop \"head.bvi", "line 2: unterminated quote"},
        {"\"wait\" 5", "line 2: a step expected"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        try {
            // The bad line stands between two good ones, so its number has to be 2 and a good
            // first line must not hide it.
            parseScript(std::string("wait 1\n") + c.line + "\nwait 2\n");
            // Reached when nothing was thrown.
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST(OperatorScript, DropsAreTakenFromTheScriptsFolder)
{
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "operator.txt", "drop \"head.bvi\"\ndrop \"/elsewhere/probe.rb\"\n");
    const std::vector<Step> s = loadScript(dir / "operator.txt");
    ASSERT_EQ(s.size(), 2u);
    // The relative path gets the script's folder in front, while the absolute one below stays as
    // written.
    EXPECT_EQ(s[0].text, dir / "head.bvi");
    EXPECT_EQ(s[1].text, "/elsewhere/probe.rb");
    EXPECT_THROW(loadScript(dir / "missing.txt"), std::runtime_error);
}
