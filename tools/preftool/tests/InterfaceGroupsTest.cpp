// The groups of the settings interface's files: whole, common part and
// hardware part, chosen by the file names.
#include "settings/SettingsInterface.h"
#include "tools/preftool/tests/PrefToolTestSupport.h"

namespace {

using preftooltest::runTool;
using testing::HasSubstr;
using testing::StartsWith;

using Args = std::vector<std::string>;

// Runs the built tool on settings-interface files and checks its exit code, its console text and
// what the files hold afterwards. A test makes its input with SettingsInterface in a temporary
// folder, passes the paths to runTool, and reloads the result with commonOf or hardwareOf. The two
// loaders fill a default-constructed interface from one part, so the caller must know which part
// the file was written as. In the editing groups the file name decides that: Common.cfg and
// Common.xml take the common part, Head.cfg and Head1.xml the hardware part.
SettingsInterface commonOf(const std::string& path, SettingsInterface::ArchiveFormat f)
{
    SettingsInterface si;
    si.loadCommonCfg(path, f);
    return si;
}

// Counterpart of commonOf for files written as the hardware part, such as Head1.xml. The format
// must be the one the file was written in, since it is passed on and not derived from the path.
SettingsInterface hardwareOf(const std::string& path, SettingsInterface::ArchiveFormat f)
{
    SettingsInterface si;
    si.loadHdwCfg(path, f);
    return si;
}

// Three runs of one group: an edit in place, a common output and a hardware output. The last two
// each mix one parameter that belongs to the output's part with one that does not, so they show
// that a misplaced parameter is reported without stopping the run or losing the other edit.
TEST(PrefToolInterface, SettingsInterfaceEditsTheParametersOfItsPart)
{
    testsupport::TempDir dir("preftool");
    const std::string common = dir / "Common.cfg";
    // The next run has -i but no -o, so its target must exist beforehand. It is rewritten in the
    // type given by -T, which is why it is reloaded as binary below.
    SettingsInterface().saveCommonCfg(common, SettingsInterface::BINARY_FORMAT);

    // In place in the common part.
    auto r = runTool(
        dir, {"-s", "SettingsInterface", "-i", common, "-T", "bin", "--SICRD", "3", "--SILang",
              "DE", "--SICom", "8", "--SISCBarName", "rodA", "--SIBinaryThreshold", "42.5"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(r.out, "");
    auto si = commonOf(common, SettingsInterface::BINARY_FORMAT);
    EXPECT_EQ(si.GetOmbrelMonitorSettings()._calibToRefTempDiff, 3);
    EXPECT_EQ(si.GetOisSettings()._sLanguage, "DE");
    EXPECT_EQ(si.GetOisSettings()._nSerialPort, 8u);
    EXPECT_EQ(si.GetStereoCalibSettings()._sbName, "rodA");
    // 42.5 has an exact binary form, so comparing with == does not depend on rounding.
    EXPECT_EQ(si.GetDetector2DSettings()._binaryThreshold, 42.5);

    // A hardware parameter into a common file: a warning, written without it.
    const std::string commonXml = dir / "Common.xml";
    // No -i here: the file is built from defaults plus the options. SIFarPlane belongs to the
    // hardware part and SICRD to the common one, and the exit code is still 0.
    r = runTool(dir, {"-s", "SettingsInterface", "--SIFarPlane", "2000", "--SICRD", "7", "-o",
                      commonXml, "-t", "xml"});
    EXPECT_EQ(r.code, 0) << r.out;
    // The whole console text is compared, so the wording, the quoted path and the final newline
    // are all fixed. The opposite case further down says "is defined in the Common file" instead
    // of "is not defined".
    EXPECT_EQ(r.out,
              "Parameter 'SIFarPlane' is not defined in the Common file (output file is : '" +
                  commonXml + "').\n");
    si = commonOf(commonXml, SettingsInterface::XML_FORMAT);
    EXPECT_EQ(si.GetOmbrelMonitorSettings()._calibToRefTempDiff, 7);
    // The expected value comes from a default object and not from a literal, so the check follows
    // a change of the default.
    EXPECT_EQ(si.GetDetector3DSettings()._farClippingPlane, Detector3DSettings()._farClippingPlane);

    // A common parameter into a hardware file: the warning, the language stays.
    const std::string head = dir / "Head1.xml";
    r = runTool(dir, {"-s", "SettingsInterface", "--SILang", "FR", "--SIFarPlane", "2000", "-o",
                      head, "-t", "xml"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(r.out, "Parameter 'SILang' is defined in the Common file (output file is : '" + head +
                         "').\n");
    // The output is not named as a common file, so it is loaded as the hardware part; the 2000
    // that was refused above is stored this time.
    si = hardwareOf(head, SettingsInterface::XML_FORMAT);
    EXPECT_EQ(si.GetDetector3DSettings()._farClippingPlane, 2000u);
    EXPECT_EQ(si.GetOisSettings()._sLanguage, OisSettings()._sLanguage);
}

// The UV-compensation choice names the set of compensation values that the
// common file stores the edited values in.
TEST(PrefToolInterface, UvCompensationChoiceSelectsTheStoredSet)
{
    testsupport::TempDir dir("preftool");
    const std::string file = dir / "Common.xml";
    // SIRefRange is the edited value and SIUvCompDesactived picks the set that receives it.
    // Without an input file the other set holds the defaults.
    const auto r = runTool(dir, {"-s", "SettingsInterface", "--SIRefRange", "4",
                                 "--SIUvCompDesactived", "-o", file, "-t", "xml"});
    ASSERT_EQ(r.code, 0) << r.out;
    const int defaultRange = OmbrelMonitorSettings()._referenceTemperatureRange;
    // If the default were 4 too, the two expectations at the end could not tell the sets apart, so
    // the test stops here in that case.
    ASSERT_NE(defaultRange, 4);
    SettingsInterface off, on;
    // The same file is loaded twice, and the bool picks the stored set: false gives the one edited
    // with SIUvCompDesactived, true the other.
    off.loadCommonCfg(file, false, SettingsInterface::XML_FORMAT);
    on.loadCommonCfg(file, true, SettingsInterface::XML_FORMAT);
    EXPECT_EQ(off.GetOmbrelMonitorSettings()._referenceTemperatureRange, 4);
    // Shows that the edit went into one set only and was not copied to both.
    EXPECT_EQ(on.GetOmbrelMonitorSettings()._referenceTemperatureRange, defaultRange);
}

// Refusals of the settings-interface groups: the message, the usage of the
// group, exit 255, nothing written.
TEST(PrefToolInterface, RefusalsWriteNothing)
{
    testsupport::TempDir dir("preftool");
    const std::string commonXml = dir / "in/Common.xml";
    // saveCommonCfg writes into this folder, so it is created first.
    boost::filesystem::create_directory(dir / "in");
    SettingsInterface().saveCommonCfg(commonXml, SettingsInterface::XML_FORMAT);
    // The name is not a common one. Together with commonXml as input it provokes the "not same
    // format" refusal in two of the cases.
    const std::string out = dir / "out.xml";
    // The message is what the console must begin with, and the group is the caption of the usage
    // that follows it directly.
    struct Case {
        Args args;
        std::string message;
        std::string group;
    };
    // SICom 9 is one above the limit of 8. SICom and SILang are common parameters while out.xml is
    // not a common file, yet the console must begin with the refusal: no warning about the part
    // comes before it. The type txt is refused here for input and output alike, although the
    // single-object groups accept it.
    const Case cases[] = {
        {{"-s", "SettingsInterface", "--SICRD", "3", "-o", dir / "Common.txt", "-t", "txt"},
         "Incorrect output file type\n",
         "Settings Interface options"},
        {{"-s", "SettingsInterface", "--SICom", "9", "-o", out, "-t", "xml"},
         "Serial must be <= 8\n",
         "Settings Interface options"},
        {{"-s", "SettingsInterface", "--SILang", "IT", "-o", out, "-t", "xml"},
         "Incorrect language specified\n",
         "Settings Interface options"},
        {{"-s", "SettingsInterface", "--SIUvCompActived", "--SIUvCompDesactived", "-o", out, "-t",
          "xml"},
         "Only one among 'SIUvCompActived' and 'SIUvCompDesactived' is allowed\n",
         "Settings Interface options"},
        {{"-s", "SettingsInterface", "-i", commonXml, "-T", "xml", "-o", out, "-t", "xml"},
         "Input file and Output file are not same format. Outup file must be 'common.xxx' file.\n",
         "Settings Interface options"},
        {{"-s", "SIFonctionnality", "--EnableOmbrelControl", "--DisableOmbrelControl", "-o", out,
          "-t", "xml"},
         "Only one among 'EnableOmbrelControl' and 'DisableOmbrelControl' is allowed\n",
         "SIFonctionnality options"},
        {{"-s", "SITargetsTracking", "--EnableLifeTime", "--DisableLifeTime", "-o", out, "-t",
          "xml"},
         "Only one among 'EnableLifeTime' and 'DisableLifeTime' is allowed\n",
         "SITargetsTracking options"},
        {{"-s", "SITargetsTracking", "-i", commonXml, "-T", "txt", "-o", dir / "Common.txt", "-t",
          "xml"},
         "Incorrect input file type\n",
         "SITargetsTracking options"},
        {{"-s", "SIImagePreview", "-i", commonXml, "-T", "xml", "-o", out, "-t", "xml"},
         "Input file and Output file are not same format. Outup file must be 'common.xxx' file.\n",
         "SIImagePreview options"},
        {{"-s", "SIImagePreview", "-o", dir / "o.txt", "-t", "txt"},
         "Incorrect output file type\n",
         "SIImagePreview options"},
        {{"-s", "HdwSettings", "-i", commonXml, "-T", "txt", "-o", out, "-t", "xml"},
         "readHdwInputFile : Incorrect input file type\n",
         "SIHdwSettings options"},
        {{"-s", "HdwSettings", "-o", out, "-t", "txt"},
         "writeHdwOutputFile : Incorrect output file type\n",
         "SIHdwSettings options"},
        {{"-s", "CommonSettings", "-i", commonXml, "-T", "txt", "-o", out, "-t", "xml"},
         "readCmnInputFile : Incorrect input file type\n",
         "SICommonSettings options"},
        {{"-s", "CommonSettings", "-o", out, "-t", "txt"},
         "writeCmnOutputFile : Incorrect output file type\n",
         "SICommonSettings options"},
        {{"-s", "SIAllSettings", "-o", out, "-t", "txt"},
         "Incorrect output file type\n",
         "SIAllSettings options"},
    };
    // Taken after the input has been written and before the first run. One snapshot serves the
    // whole loop because no case may change the folder; a file left by one case would also fail
    // the cases after it.
    const auto before = testsupport::folderEntries(dir.path);
    for (const auto& c : cases) {
        SCOPED_TRACE(preftooltest::joinForNotice(c.args));
        const auto r = runTool(dir, c.args);
        // The failure code -1 arrives as 255, because a process exit status keeps only the low
        // eight bits.
        EXPECT_EQ(r.code, 255);
        // Only the beginning is compared, since the list of the group's options follows. The
        // message and "Usage: " must be adjacent, so an additional line between them fails the
        // test.
        EXPECT_THAT(r.out, StartsWith(c.message + "Usage: \n" + c.group + ":\n"));
        EXPECT_EQ(testsupport::folderEntries(dir.path), before);
    }
}

// Errors of the settings model reach the top of the run.
TEST(PrefToolInterface, ModelErrorsEndTheRun)
{
    testsupport::TempDir dir("preftool");
    // The name is that of a common file but the content is plain text, so the CommonSettings run
    // below fails while loading it.
    testsupport::writeFile(dir / "Common.cfg", "not an archive");
    // A file of the tool's own, its class version changed from 14 to 1.
    SettingsInterface().save(dir / "old.xml", SettingsInterface::XML_FORMAT);
    {
        std::string xml = testsupport::readFile(dir / "old.xml");
        const std::string current = "version=\"14\"";
        const std::size_t at = xml.find(current);
        // Stops the test when the text is not found; replace would throw for a position of npos.
        // Raising the class version in the settings model therefore shows up here, and the 14
        // above has to be raised with it.
        ASSERT_NE(at, std::string::npos);
        // replace changes the string and returns it, so the edited text is what gets written. Only
        // the first occurrence is exchanged, as find returns the first match.
        testsupport::writeFile(dir / "old.xml", xml.replace(at, current.size(), "version=\"1\""));
    }
    // The four runs fail on a missing input, an old class version, a file that is no archive, and
    // an output folder that does not exist. Each element is written as Args{...} because the loop
    // deduces the list's element type from them.
    for (const Args& args :
         {Args{"-s", "SIAllSettings", "-i", dir / "missing.xml", "-T", "xml", "-o", dir / "o.xml",
               "-t", "xml"},
          Args{"-s", "SIAllSettings", "-i", dir / "old.xml", "-T", "xml", "-o", dir / "o.xml",
               "-t", "xml"},
          Args{"-s", "CommonSettings", "-i", dir / "Common.cfg", "-T", "bin", "-o", dir / "o.xml",
               "-t", "xml"},
          Args{"-s", "SIImagePreview", "-o", dir / "nofolder/Common.xml", "-t", "xml"}}) {
        SCOPED_TRACE(preftooltest::joinForNotice(args));
        const auto r = runTool(dir, args);
        EXPECT_EQ(r.code, 255);
        // Only the prefix is fixed, so the exception's own wording may change freely.
        EXPECT_THAT(r.out, StartsWith("Exception caught: "));
        // Errors that arrive as exceptions print the usage of all groups, unlike the refusals
        // above, which print that of the chosen group.
        EXPECT_THAT(r.out, HasSubstr("\nUsage: \nAllowed options:\n"));
        EXPECT_EQ(r.err, "Korvo Configuration failed with error -1\n" +
                             preftooltest::joinForNotice(args) + "\n");
        EXPECT_FALSE(boost::filesystem::exists(dir / "o.xml"));
    }
}

// Covers the groups that edit one area, then the conversions of whole, common and hardware files.
// The runs build on each other's files, so a failed run ends the test through ASSERT_EQ.
TEST(PrefToolInterface, AreaGroupsEditTheirArea)
{
    testsupport::TempDir dir("preftool");
    // The output folder must exist before the run; a missing one ends the run, as
    // ModelErrorsEndTheRun shows with "nofolder".
    boost::filesystem::create_directory(dir / "tt");
    const std::string head = dir / "Head.cfg";
    // Switching on comes first and is checked, so that the false after the second run can only
    // come from the Disable option and not from a default.
    auto r = runTool(
        dir, {"-s", "SIFonctionnality", "--EnableTargetsTracking", "-o", head, "-t", "bin"});
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(hardwareOf(head, SettingsInterface::BINARY_FORMAT)
                    .GetFonctionalitySettings()
                    ._bTargetsTracking);
    r = runTool(dir,
                {"-s", "SIFonctionnality", "-i", head, "-T", "bin", "--DisableTargetsTracking"});
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_FALSE(hardwareOf(head, SettingsInterface::BINARY_FORMAT)
                     .GetFonctionalitySettings()
                     ._bTargetsTracking);

    // Whole files: every area of the interface.
    const std::string all = dir / "all.xml";
    r = runTool(
        dir, {"-s", "SITargetsTracking", "--EnableTimer", "--EnableTrigExt", "--SearchRaduis",
              "2.5", "--Precision", "4", "--Timer", "250", "--EnableFixedFile", "--EnableLifeTime",
              "--LifeTime", "9", "-o", dir / "tt/Common.xml", "-t", "xml"});
    ASSERT_EQ(r.code, 0) << r.out;
    const auto track =
        commonOf(dir / "tt/Common.xml", SettingsInterface::XML_FORMAT).GetTargetsTrackingSettings();
    EXPECT_TRUE(track._bTimer && track._bTrigExt && track._bFixedFile && track._bHasLifeTime);
    // No option for this switch is on the command line, so it has to keep its default beside the
    // four that were set.
    EXPECT_EQ(track._bLogAllTargets, TargetsTrackingSettings()._bLogAllTargets);
    EXPECT_EQ(track._dSearchRaduis, 2.5);
    EXPECT_EQ(track._nPrecision, 4);
    EXPECT_EQ(track._nTimer, 250);
    EXPECT_EQ(track._nLifeTime, 9);
    SettingsInterface expected;
    // auto makes a copy, so the two changes reach `expected` only through SetImagePreviewSettings.
    auto ip = expected.GetImagePreviewSettings();
    ip._nGreyLevelMean = 120;
    ip._nGreyLevelTolerance = 5;
    expected.SetImagePreviewSettings(ip);
    expected.save(dir / "src.bin", SettingsInterface::BINARY_FORMAT);
    r = runTool(
        dir, {"-s", "SIAllSettings", "-i", dir / "src.bin", "-T", "bin", "-o", all, "-t", "xml"});
    ASSERT_EQ(r.code, 0) << r.out;
    SettingsInterface back;
    back.load(all, SettingsInterface::XML_FORMAT);
    EXPECT_FALSE(back != expected);
    r = runTool(
        dir, {"-s", "SIAllSettings", "-i", all, "-T", "xml", "-o", dir / "again.bin", "-t", "bin"});
    ASSERT_EQ(r.code, 0) << r.out;
    // Binary to XML and back must give the same bytes, which is a stricter check than the object
    // comparison above.
    EXPECT_EQ(testsupport::readFile(dir / "again.bin"), testsupport::readFile(dir / "src.bin"));

    // The common and hardware conversions.
    expected.saveCommonCfg(dir / "Common.cfg", SettingsInterface::BINARY_FORMAT);
    // c.xml does not carry a common name, yet it is reloaded as a common file: in this group the
    // setting name chooses the part and not the file name.
    r = runTool(dir, {"-s", "CommonSettings", "-i", dir / "Common.cfg", "-T", "bin", "-o",
                      dir / "c.xml", "-t", "xml"});
    ASSERT_EQ(r.code, 0) << r.out;
    // Both sides are reloaded from their files and not compared with `expected`, because a common
    // file holds just one part of the interface.
    EXPECT_FALSE(commonOf(dir / "c.xml", SettingsInterface::XML_FORMAT) !=
                 commonOf(dir / "Common.cfg", SettingsInterface::BINARY_FORMAT));
    expected.saveHdwCfg(dir / "h.cfg", SettingsInterface::BINARY_FORMAT);
    r = runTool(dir, {"-s", "HdwSettings", "-i", dir / "h.cfg", "-T", "bin", "-o", dir / "h.xml",
                      "-t", "xml"});
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_FALSE(hardwareOf(dir / "h.xml", SettingsInterface::XML_FORMAT) !=
                 hardwareOf(dir / "h.cfg", SettingsInterface::BINARY_FORMAT));
}

}  // namespace
