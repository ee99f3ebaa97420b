// The probe's memory rewritten (a rigid body, a direction and a mask
// thickness, or a whole probe data file), the failures that leave it as it
// was, and the dump files' life.
#include "bodies/stiffset/Stiffset.h"
#include "devices/probe/ProbeDataText.h"
#include "tools/wanddialog/tests/WandDialogFixture.h"

using namespace wandtest;
using testsupport::LogCapture;

namespace {

std::string saveBody(const std::string& path)
{
    Rb::Stiffset rb("NEWBODY");
    rb.insertTarget(0, 30, 0, 0);
    rb.insertTarget(1, 0, 40, 0);
    rb.insertTarget(2, -30, 0, 10);
    rb.setFilename(path);
    rb.save();
    return path;
}

class WandMemoryTest : public WandDialogTest {
protected:
    WandMemoryTest() { openPort(); }
    ProbeData memoryRecord()
    {
        ProbeData record;
        EXPECT_TRUE(decodeMemory(probeState().memory, record));
        return record;
    }
};

}  // namespace

// A new rigid body with a direction and a mask thickness: the memory decodes
// to that body, direction and mask with the record's checksum.
TEST_F(WandMemoryTest, RigidBodyDirectionAndMaskWritten)
{
    const std::string body = saveBody(dir / "new.rb");
    ProbeData expected = memoryRecord();
    expected.setStiffset(*Rb::Stiffset::restoreStiffset(body));
    expected.setDefaultDir(0.1, -0.2, 0.97);
    expected.setMaskThickness(150);
    expected.setChecksum(expected.computeChecksum());

    CWandDialogDlg dialog;
    dialog.setMemoryFrom("", body);
    const double x = 0.1, y = -0.2, z = 0.97;
    const std::uint32_t mask = 0x10096;  // written as 16 bits: 150
    dialog.setDirAndMask(x, y, z, mask);
    LogCapture errors("WandDialog");
    EXPECT_EQ(runDialog(dialog), IDCANCEL);
    EXPECT_TRUE(errors.messages(40000).empty());

    const ProbeData written = memoryRecord();
    EXPECT_EQ(written.getStiffset().getId(), "NEWBODY");
    const auto targets = testsupport::probeTargets(written);
    ASSERT_EQ(targets.size(), 3u);
    EXPECT_DOUBLE_EQ(targets[1].second.y, 40.0);
    EXPECT_DOUBLE_EQ(targets[2].second.z, 10.0);
    double dx = 0, dy = 0, dz = 0;
    written.getDefaultDir(dx, dy, dz);
    EXPECT_NEAR(dx, 0.1, 1e-3);
    EXPECT_NEAR(dy, -0.2, 1e-3);
    EXPECT_NEAR(dz, 0.97, 1e-3);
    EXPECT_EQ(written.getMaskThickness(), 150);
    EXPECT_EQ(written.getChecksum(), expected.getChecksum() & 0xFFFFu);
    EXPECT_NE(written.getChecksum(), 0x4321u);
}

// A probe data file becomes the whole memory record.
TEST_F(WandMemoryTest, ProbeDataFileBecomesTheMemory)
{
    ProbeData record = testsupport::probeRecord("FROMFILE", {{5, 1, 2, 3}, {5, 4, 5, 6}, {5, 7, 8, 19}}, {1, 0, 0}, 33);
    ASSERT_TRUE(saveToFile(dir / "probe.spd", record, false));
    record.setChecksum(record.computeChecksum());
    CWandDialogDlg dialog;
    dialog.setMemoryFrom(dir / "probe.spd", "");
    EXPECT_EQ(runDialog(dialog), IDCANCEL);
    const ProbeData written = memoryRecord();
    EXPECT_EQ(written.getStiffset().getId(), "FROMFILE");
    EXPECT_EQ(written.getMaskThickness(), 33);
    EXPECT_EQ(written.getChecksum(), record.getChecksum() & 0xFFFFu);
}

// A file that does not load, a body that does not restore, a memory that
// does not decode: logged, and the memory stays as it was. The dump of an
// undecodable memory says so and saves no record.
TEST_F(WandMemoryTest, FailuresLeaveTheMemory)
{
    testsupport::writeFile(dir / "bad.spd", "not a probe data file");
    testsupport::writeFile(dir / "bad.rb", "not a rigid body");
    const std::string body = saveBody(dir / "good.rb");
    struct Case {
        const char* name;
        std::string dataFile, bodyFile;
        bool garbleMemory;
        std::string error;
    };
    const Case cases[] = {
        {"data file", dir / "bad.spd", "", false, "setProbeMemory :: Could not load " + dir / "bad.spd"},
        {"rigid body", "", dir / "bad.rb", false, "setProbeMemory :: restoreStiffset " + dir / "bad.rb" + " failed"},
        {"memory", "", body, true, "setProbeMemory :: Could not read memory : Red Bad Trovix"},
    };
    for (const Case& c : cases) {
        if (c.garbleMemory) {
            donglesim::ProbeState p = probeState();
            std::fill(p.memory.begin(), p.memory.end(), 0xFF);
            sim->setProbe(probe, p);
            ProbeData none;
            ASSERT_FALSE(decodeMemory(p.memory, none));
        }
        const donglesim::Bytes before = probeState().memory;
        testsupport::TempDir out("wanddialog");
        LogCapture errors("WandDialog");
        CWandDialogDlg dialog;
        dialog.setMemoryFrom(c.dataFile, c.bodyFile);
        dialog.getOutputTo(out.path.string());
        EXPECT_EQ(runDialog(dialog), IDCANCEL) << c.name;
        EXPECT_EQ(errors.messages(40000), std::vector<std::string>{c.error}) << c.name;
        EXPECT_EQ(probeState().memory, before) << c.name;
        const std::vector<std::string> dumped = linesOf(out / "wandGen2-4660.cfg");
        ASSERT_FALSE(dumped.empty()) << c.name;
        EXPECT_EQ(dumped.back(), c.garbleMemory ? "Probe memory        Red Bad Trovix" : "Probe memory        Trovix OK")
            << c.name;
        EXPECT_EQ(exists(out / "wandGen2-4660.spd"), !c.garbleMemory) << c.name;
    }
}

// getOutputTo detaches the dump files of an earlier dialog: nothing more
// reaches them. An output directory that cannot be written is logged and
// the job still runs.
TEST_F(WandMemoryTest, DumpFilesOfAnEarlierDialogReceiveNothing)
{
    testsupport::TempDir first("wanddialog"), second("wanddialog");
    {
        CWandDialogDlg dialog;
        dialog.getOutputTo(first.path.string());
        EXPECT_EQ(runDialog(dialog), IDCANCEL);
    }
    const std::string probeDump = testsupport::readFile(first / "wandGen2-4660.cfg");
    const std::string dongleDump = testsupport::readFile(first / "dongleV2-1.cfg");
    ASSERT_FALSE(probeDump.empty());
    {
        CWandDialogDlg dialog;
        dialog.getOutputTo(second.path.string());
        EXPECT_EQ(runDialog(dialog), IDCANCEL);
    }
    EXPECT_EQ(testsupport::readFile(first / "wandGen2-4660.cfg"), probeDump);
    EXPECT_EQ(testsupport::readFile(first / "dongleV2-1.cfg"), dongleDump);
    EXPECT_EQ(testsupport::readFile(second / "wandGen2-4660.cfg"), probeDump);

    testsupport::writeFile(dir / "plain", "a file, not a directory");
    const std::string body = saveBody(dir / "good.rb");
    LogCapture errors("WandDialog");
    CWandDialogDlg dialog;
    dialog.getOutputTo(dir / "plain/out");
    dialog.setMemoryFrom("", body);
    EXPECT_EQ(runDialog(dialog), IDCANCEL);
    EXPECT_TRUE(errors.has(40000, "the dump file " + dir / "plain/out/dongleV2-1.cfg" + " cannot be opened"));
    EXPECT_TRUE(errors.has(40000, "the dump file " + dir / "plain/out/wandGen2-4660.cfg" + " cannot be opened"));
    EXPECT_EQ(memoryRecord().getStiffset().getId(), "NEWBODY");
    EXPECT_EQ(testsupport::readFile(first / "wandGen2-4660.cfg"), probeDump);
}
