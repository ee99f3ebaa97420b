// Parameter files into the probe: a dump read back, edited, and the files
// that stop the reading.
#include <fstream>

#include "tools/wanddialog/ProbeConfigText.h"
#include "tools/wanddialog/tests/WandDialogFixture.h"

using namespace wandtest;
using testsupport::LogCapture;

namespace {

void writeLines(const std::string& path, const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& l : lines) text += l + "\r\n";
    testsupport::writeFile(path, text);
}

// The line of that label given a new value.
void edit(std::vector<std::string>& lines, const std::string& label, const std::string& value)
{
    for (std::string& l : lines)
        if (l.compare(0, label.size(), label) == 0) {
            l = wanddialog::dumpLine(label, value);
            return;
        }
    ADD_FAILURE() << "no line " << label;
}

using Parameters = std::array<long, 10>;

class WandConfigTest : public WandDialogTest {
protected:
    // The probe's dump, made by a dialog with an output directory only.
    std::vector<std::string> dump()
    {
        CWandDialogDlg dialog;
        dialog.getOutputTo(dir.path.string());
        EXPECT_EQ(runDialog(dialog), IDCANCEL);
        dialog.getOutputTo("");
        return linesOf(dir / "wandGen2-4660.cfg");
    }
    void runWithConfig(const std::vector<std::string>& lines)
    {
        writeLines(dir / "probe.cfg", lines);
        CWandDialogDlg dialog;
        dialog.setConfigFrom(dir / "probe.cfg");
        EXPECT_EQ(runDialog(dialog), IDCANCEL);
    }
    std::vector<std::string> setsSince(std::size_t from)
    {
        std::vector<std::string> sets;
        const auto m = sim->messages(probe);
        for (std::size_t i = from; i < m.size(); ++i)
            if (m[i].letters()[0] == 'S') sets.push_back(m[i].letters() + " " + m[i].body());
        return sets;
    }
};

}  // namespace

// The dump reads back as a parameter file; its edited values reach the
// probe's parameters exactly. With no memory to set, the log says so.
TEST_F(WandConfigTest, EditedDumpReachesTheProbe)
{
    openPort();
    std::vector<std::string> lines = dump();
    ASSERT_EQ(lines.size(), 14u);
    edit(lines, "Notify To Shutdown", "3000");
    edit(lines, "Time To Shutdown", "900000");
    edit(lines, "Low Batt. Threshold", "15");
    edit(lines, "Low Batt. Period", "45");
    edit(lines, "Low Batt. Frequency", "1000");
    edit(lines, "Low Batt. Intensity", "40");
    edit(lines, "Low Batt. Duration", "150");
    edit(lines, "Click delay", "250");
    edit(lines, "Buzzer Enabled", "NO");
    LogCapture errors("WandDialog");
    runWithConfig(lines);
    const Parameters expected = {{1000, 40, 150, 45, 0, 250, 3000, 900000, 15, probeState().parameters[9]}};
    EXPECT_EQ(probeState().parameters, expected);
    EXPECT_EQ(errors.messages(40000), std::vector<std::string>{"setProbeMemory :: No data to set "});
}

// Files that stop the reading: what was read before the bad line stays
// written, nothing after it; "YES" is the only word that enables the buzzer.
TEST_F(WandConfigTest, BadLinesStopTheReading)
{
    openPort();
    const std::vector<std::string> dumped = dump();
    ASSERT_EQ(dumped.size(), 14u);
    const Parameters original = probeState().parameters;
    struct Case {
        const char* name;
        std::function<void(std::vector<std::string>&)> change;
        std::vector<std::string> sets;  // the parameters set, in order
        std::vector<std::string> errors;
    };
    const std::string longLine = wanddialog::dumpLine("Low Batt. Threshold", "15") + std::string(600, 'x');
    const Case cases[] = {
        {"fifth line of another kind", [](auto& l) { l.erase(l.begin() + 3); }, {},
         {"Cannot read Notify To Shutdown"}},
        {"yes in lower case", [](auto& l) { edit(l, "Buzzer Enabled", "yes"); },
         {"SP 6,7d0", "SP 7,1b7740", "SP 8,14", "SP 0,320", "SP 1,32", "SP 2,c8", "SP 3,3c", "SP 5,1f4", "SP 4,0"},
         {"setProbeMemory :: No data to set "}},
        {"line too long",
         [&](auto& l) {
             edit(l, "Notify To Shutdown", "3000");
             l[6] = longLine;
         },
         {"SP 6,bb8", "SP 7,1b7740"}, {"Cannot read Low Batt. Threshold"}},
        {"file ends early", [](auto& l) { l.resize(8); }, {"SP 6,7d0", "SP 7,1b7740"},
         {"Cannot read Low Batt. Frequency"}},
        {"number missing", [](auto& l) { edit(l, "Click delay", "fast"); },
         {"SP 6,7d0", "SP 7,1b7740", "SP 8,14", "SP 0,320", "SP 1,32", "SP 2,c8", "SP 3,3c"},
         {"Cannot read Click delay"}},
    };
    for (const Case& c : cases) {
        donglesim::ProbeState p = probeState();
        p.parameters = original;
        sim->setProbe(probe, p);
        std::vector<std::string> lines = dumped;
        c.change(lines);
        const std::size_t before = sim->messages(probe).size();
        LogCapture errors("WandDialog");
        runWithConfig(lines);
        EXPECT_EQ(setsSince(before), c.sets) << c.name;
        EXPECT_EQ(errors.messages(40000), c.errors) << c.name;
        EXPECT_EQ(probeState().parameters[4], c.sets.size() == 9 ? 0 : 1) << c.name;
    }

    LogCapture errors("WandDialog");
    CWandDialogDlg dialog;
    dialog.setConfigFrom(dir / "missing.cfg");
    EXPECT_EQ(runDialog(dialog), IDCANCEL);
    EXPECT_EQ(errors.messages(40000),
              std::vector<std::string>{"setConfigProbe(" + dir / "missing.cfg" + ") open failed No such file or directory"});
}

// A click delay the probe refuses: the buzzer line is still applied, the
// memory is not written.
TEST_F(WandConfigTest, RefusedClickDelayStillSetsTheBuzzer)
{
    openPort();
    std::vector<std::string> lines = dump();
    ASSERT_EQ(lines.size(), 14u);
    edit(lines, "Click delay", "250");
    edit(lines, "Buzzer Enabled", "NO");
    writeLines(dir / "probe.cfg", lines);
    const donglesim::Bytes memory = probeState().memory;
    const std::size_t before = sim->messages(probe).size();
    sim->negativeAnswerTo("SP 5,fa");
    LogCapture errors("WandDialog");
    CWandDialogDlg dialog;
    dialog.setConfigFrom(dir / "probe.cfg");
    const double x = 0.0, y = 0.0, z = 1.0;
    const std::uint32_t mask = 7;
    dialog.setDirAndMask(x, y, z, mask);
    EXPECT_EQ(runDialog(dialog), IDCANCEL);
    const std::vector<std::string> sets = setsSince(before);
    ASSERT_EQ(sets.size(), 9u);
    EXPECT_EQ(sets[7], "SP 5,fa");
    EXPECT_EQ(sets[8], "SP 4,0");
    EXPECT_EQ(probeState().parameters[4], 0);
    ASSERT_EQ(errors.messages(40000).size(), 1u);
    EXPECT_EQ(errors.messages(40000)[0].rfind("setClickDelay(4660, 250) failed ", 0), 0u) << errors.messages(40000)[0];
    EXPECT_EQ(probeState().memory, memory);
}
