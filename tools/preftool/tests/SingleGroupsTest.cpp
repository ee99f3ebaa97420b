// The groups of one settings object per file: values written from the
// command line, their checks, the files read and written, conversions, the
// safe save and "AllOptions".
#include <unistd.h>

#include "settings/CameraProcessingSettings.h"
#include "settings/Detector2DSettings.h"
#include "settings/Detector3DSettings.h"
#include "settings/FonctionalitySettings.h"
#include "settings/ImagePreviewSettings.h"
#include "settings/LangSettings.h"
#include "settings/LogSettings.h"
#include "settings/LogWorkSettings.h"
#include "settings/OCAutoLightSettings.h"
#include "settings/OisSettings.h"
#include "settings/OmbrelControlSettings.h"
#include "settings/OmbrelMonitorSettings.h"
#include "settings/ProbeDetectorSettings.h"
#include "settings/RBEditSettings.h"
#include "settings/RFDetectorSettings.h"
#include "settings/SettingsInterface.h"
#include "settings/StereoCalibSettings.h"
#include "settings/SurveySettings.h"
#include "settings/TargetsTrackingSettings.h"
#include "settings/TipCalibSettings.h"
#include "settings/UserSettings.h"
#include "tools/preftool/MainFlow.h"
#include "tools/preftool/tests/PrefToolTestSupport.h"

namespace {

using preftooltest::equalSettings;
using preftooltest::readSettings;
using preftooltest::runTool;
using preftooltest::writeSettings;
using testing::HasSubstr;
using testing::StartsWith;

using Args = std::vector<std::string>;

// Checks the groups that keep one settings object per file, and AllOptions, whose files hold
// seventeen objects in a row. Inputs come from writeSettings or writeObjects, runTool starts the
// tool on them, and the outcome is read back and compared with objects built here, or byte for
// byte. Failing runs are also checked for what they leave in the temporary folder. One test calls
// preftool::runConfig in its own process, because a child's log could not be captured. This helper
// appends to its own copy of the first list, so the caller's arguments stay as they were.
Args with(Args a, const Args& more)
{
    a.insert(a.end(), more.begin(), more.end());
    return a;
}

// Files written from the defaults and the options, read back with the
// settings model and compared field by field with what the options say.
TEST(PrefToolSingle, WritesTheGivenValuesOverTheDefaults)
{
    testsupport::TempDir dir("preftool");
    // All checks below write to this one path. There is no -i, so each run starts from the
    // defaults and not from what the previous one left: the OSP check expects a default
    // OisSettings right after a run that wrote other values.
    const std::string out = dir / "out";
    // `expected` is a generic parameter so that equalSettings receives its concrete class. A file
    // that holds another class then fails the comparison instead of being compared through the
    // base class.
    const auto check = [&](const std::string& type, const Args& args, const auto& expected) {
        SCOPED_TRACE(preftooltest::joinForNotice(args));
        const auto r = runTool(dir, with(args, {"-o", out, "-t", type}));
        EXPECT_EQ(r.code, 0) << r.out;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "");
        // The temporary pointer returned by readSettings lives until the full expression ends, so
        // the raw pointer stays valid during the comparison.
        EXPECT_TRUE(equalSettings(readSettings(out, type).get(), expected));
    };

    OmbrelMonitorSettings monitor;
    // MSCompType Zip is stored as 3, and Lzw as 1 in the next check.
    monitor._imageCompressionMode = 3;
    check("txt", {"-s", "MonitorOptions", "--MSCompType", "Zip"}, monitor);
    // The same expected object goes on to the second check, so the 3 has to be replaced. The other
    // fields still hold their defaults at this point.
    monitor._imageCompressionMode = 1;
    monitor._bAllowWarmingMeasure = true;
    monitor._maxStereoCalibLife = 9;
    monitor._tempAnalysisPeriod = 30;
    // Signed options take a negative number as a separate word: "--MSCRD", "-4" is a value here,
    // not an unknown option.
    monitor._calibToRefTempDiff = -4;
    monitor._minTemperature = -10;
    monitor._maxTemperature = 55;
    monitor._referenceTemperatureRange = 6;
    monitor._fTemperatureHighGradientThreshold = 25.5;
    monitor._fTemperatureLowGradientThreshold = 12.25;
    check("bin",
          {"-s",   "MonitorOptions", "--MSCompType", "Lzw",          "--MSAMW", "--MSSCLife",
           "9",    "--MSAP",         "30",           "--MSCRD",      "-4",      "--MSMinT",
           "-10",  "--MSMaxT",       "55",           "--MSRefRange", "6",       "--MSHighGrad",
           "25.5", "--MSLowGrad",    "12.25"},
          monitor);

    OisSettings ois;
    // 8 and 7 are the highest serial port and sensor id accepted; 9 and 8 are refused in
    // RefusedValuesWriteNothing.
    ois._nSerialPort = 8;
    ois._nSensorId = 7;
    ois._sLanguage = "RU";
    ois._bLaunchServer = false;
    ois._allowTipSelect = false;
    ois._sServerAddress = "10.1.2.3";
    ois._nCommPort = 9100;
    check("xml",
          {"-s", "ombrelOptions", "-c", "8", "--Sensor", "7", "-l", "RU", "--NoLaunch", "--NoTipDB",
           "--Server", "10.1.2.3", "--Port", "9100"},
          ois);
    // OSP and User are given no option besides the output here, so the file must equal a default
    // object.
    check("bin", {"-s", "OSP"}, OisSettings());
    check("xml", {"-s", "User"}, UserSettings());

    LangSettings lang;
    lang._sLanguage = "DE";
    lang._sDataPath = "/opt/lang";
    check("txt", {"-s", "LangOptions", "--Language", "DE", "-p", "/opt/lang"}, lang);

    StereoCalibSettings stereo;
    stereo._estimateOpticalCenters = false;
    // The option's 70000 is stored as its low 16 bits: 70000 - 65536 = 4464. The run reports no
    // error for it, so the expectation includes the exit code 0 and an empty console.
    stereo._xySbDetectionCount = 70000 & 0xFFFF;
    stereo._zSbDetectionCount = 12;
    stereo._maxTryCount = 4;
    stereo._sbName = "bar 2";
    stereo._epipolarRmsThreshold = 0.125;
    stereo._metricRmsThreshold = 0.5;
    stereo._epipolarWeight = 2;
    stereo._metricWeight = 3;
    check("xml",
          {"-s", "stereoCalibOptions", "--SCNoOC", "--SCXYCount", "70000", "--SCZCount", "12",
           "--SCResignCount", "4", "--SCBarName", "bar 2", "--SCEpipolarRms", "0.125",
           "--SCMetricRms", "0.5", "--SCEpipolarWeight", "2", "--SCMetricWeight", "3"},
          stereo);

    // The command line also has --Flip, for which no field is set here: giving it must leave the
    // object equal to one with the default.
    Detector2DSettings d2;
    d2._binaryThreshold = 120.0;
    d2._maxBlobArea = 400;
    d2._minBlobArea = 3;
    d2._maxBlobCount = 20;
    d2._BWRatio = 0.5;
    d2._AspectRatio = 0.625;
    // This is the field behind --NoSubPixel; the names of the option and the field do not resemble
    // each other.
    d2._useGaussModel = false;
    d2._pairingThreshold = 0.3;
    // BinLabel UChar is stored as 0.
    d2._binLabelEncoding = 0;
    check("bin",
          {"-s",
           "2DOptions",
           "--Flip",
           "--Binary",
           "120",
           "--BlobMax",
           "400",
           "--BlobMin",
           "3",
           "--MaxBlobCount",
           "20",
           "--BWRatio",
           "0.5",
           "--AspectRatio",
           "0.625",
           "--NoSubPixel",
           "--PairingThreshold",
           "0.3",
           "--BinLabel",
           "UChar"},
          d2);

    RFDetectorSettings rf;
    rf._acqCount = 11;
    rf._acqCountToResign = 33;
    rf._csRmsThreshold = 0.75;
    check("txt", {"-s", "RFOptions", "--StaticCount", "11", "--ResignCount", "33", "--Rms", "0.75"},
          rf);

    Detector3DSettings d3;
    d3._nearClippingPlane = 1000;
    d3._farClippingPlane = 2800;
    d3._IdentifyDistanceThreshold = 0.25;
    d3._parallaxThreshold = 0.75;
    check("xml",
          {"-s", "3DOptions", "--NearPlane", "1000", "--FarPlane", "2800", "--IdtfyDist", "0.25",
           "--PrlxThres", "0.75"},
          d3);
}

// Refused values: the message, the group's usage, exit 255, nothing written.
TEST(PrefToolSingle, RefusedValuesWriteNothing)
{
    // The message must be the whole text before the usage, and the group is the caption of that
    // usage.
    struct Case {
        Args args;
        std::string message;
        std::string group;
    };
    // The refused values lie just outside what is accepted: 9 for a limit of 8, 8 for a limit of
    // 7, or a known word in the wrong case, as with fr, uchar and zip. RU is refused by
    // LangOptions although ombrelOptions takes it. The pairs of opposite switches are refused as a
    // pair, even though each is valid alone.
    const Case cases[] = {
        {{"-s", "ombrelOptions", "--Serial", "9"}, "Serial must be <= 8\n", "Ombrel options"},
        {{"-s", "ombrelOptions", "--Sensor", "8"}, "Sensor Id must be <= 7\n", "Ombrel options"},
        {{"-s", "ombrelOptions", "-l", "fr"}, "Incorrect language specified\n", "Ombrel options"},
        {{"-s", "ombrelOptions", "--Launch", "--NoLaunch"},
         "Only one among Launch and NoLaunch is allowed\n",
         "Ombrel options"},
        {{"-s", "ombrelOptions", "--TipDB", "--NoTipDB"},
         "Only one among TipDB and NoTipDB is allowed\n",
         "Ombrel options"},
        {{"-s", "LangOptions", "--Language", "RU"},
         "Incorrect language specified\n",
         "Language options"},
        {{"-s", "stereoCalibOptions", "--SCOC", "--SCNoOC"},
         "Only one among SCOC and SCNoOC is allowed\n",
         "Stereo Calib options"},
        {{"-s", "2DOptions", "--Flip", "--NoFlip"},
         "Only one among Flip and NoFlip is allowed\n",
         "2D options"},
        {{"-s", "2DOptions", "--SubPixel", "--NoSubPixel"},
         "Only one among SubPixel and NoSubPixel is allowed\n",
         "2D options"},
        {{"-s", "2DOptions", "--BinLabel", "uchar"},
         "BinLabel only accepts values \"UChar\" or \"UShort\"\n",
         "2D options"},
        {{"-s", "MonitorOptions", "--MSAMW", "--MSFMW"},
         "Only one among MSAMW and MSFMW is allowed\n",
         "Ombrel Monitor options"},
        {{"-s", "MonitorOptions", "--MSCompType", "zip"},
         "Incorrect MSCompType\n",
         "Ombrel Monitor options"},
    };
    testsupport::TempDir dir("preftool");
    for (const auto& c : cases) {
        SCOPED_TRACE(preftooltest::joinForNotice(c.args));
        // The output is valid and the same for all cases, so the refusal can only come from the
        // option under test.
        const auto r = runTool(dir, with(c.args, {"-o", dir / "out", "-t", "xml"}));
        EXPECT_EQ(r.code, 255);
        // Cuts the text off before the usage, so the message is compared in full. If there were no
        // usage, find would return npos and substr the entire text.
        EXPECT_EQ(r.out.substr(0, r.out.find("Usage: ")), c.message);
        EXPECT_THAT(r.out, HasSubstr("Usage: \n" + c.group + ":\n"));
        // An empty set means that neither the output nor a temporary file was created.
        EXPECT_EQ(testsupport::folderEntries(dir.path), std::set<std::string>{});
    }
    // The bounds themselves pass; "RU" is a language of the connection settings.
    const auto r = runTool(dir, {"-s", "ombrelOptions", "-c", "0", "--Sensor", "0", "-l", "RU",
                                 "-o", dir / "o", "-t", "bin"});
    // This run covers the lower bounds, 0 and 0. The upper ones, 8 and 7, are written in
    // WritesTheGivenValuesOverTheDefaults.
    EXPECT_EQ(r.code, 0) << r.out;
}

// Input files that cannot be read and outputs that cannot be written: the
// message, exit 255, the output as it was and no temporary file.
TEST(PrefToolSingle, BadFilesLeaveNoPartialOutput)
{
    testsupport::TempDir dir("preftool");
    const std::string good = dir / "good.xml";
    // A readable file of the right class. It serves as the source of the damaged one, as the input
    // read with the wrong type, and as the valid input for an output that cannot be written.
    writeSettings(good, "xml", Detector2DSettings());
    testsupport::writeFile(dir / "empty", "");
    // Keeps the first 200 bytes, so the archive begins properly and breaks off.
    testsupport::writeFile(dir / "damaged", testsupport::readFile(good).substr(0, 200));
    testsupport::writeFile(dir / "old", "previous content");
    // Cases without an output of their own write over "old" (in XML).
    struct Case {
        Args args;
        std::string message;
    };
    // Appended to the cases that fail on their input, so that each of them has an existing file to
    // spoil.
    const Args toOld{"-o", dir / "old", "-t", "xml"};
    // The empty file read as txt has no output of its own, so the tool would write back to the
    // input; the last check of the loop covers that file. The folder itself is also passed as an
    // input and must give the read error, not the "does not exist" one.
    const Case cases[] = {
        {with({"-i", dir / "missing", "-T", "xml"}, toOld), "Input file does not exist\n"},
        {with({"-i", dir / "empty", "-T", "bin"}, toOld), "Error reading Infile\n"},
        {{"-i", dir / "empty", "-T", "txt"}, "Error reading Infile\n"},
        {with({"-i", dir / "damaged", "-T", "xml"}, toOld), "Error reading Infile\n"},
        {with({"-i", good, "-T", "bin"}, toOld), "Error reading Infile\n"},
        {with({"-i", good, "-T", "txt"}, toOld), "Error reading Infile\n"},
        {with({"-i", dir.path.string(), "-T", "xml"}, toOld), "Error reading Infile\n"},
        {{"-o", dir / "nofolder/out", "-t", "bin"}, "Error writing Outfile\n"},
        {{"-i", good, "-T", "xml", "-o", dir / "nofolder/out", "-t", "txt"},
         "Error writing Outfile\n"},
    };
    // Taken after all four files exist. It is a list of names, so the contents of "old" and
    // "empty" are compared separately in the loop.
    const auto before = testsupport::folderEntries(dir.path);
    for (const auto& c : cases) {
        SCOPED_TRACE(preftooltest::joinForNotice(c.args));
        // Each run carries a valid edit too, so it is the files that make it fail and not the
        // options.
        const auto r = runTool(dir, with({"-s", "2DOptions", "--Binary", "90"}, c.args));
        EXPECT_EQ(r.code, 255);
        EXPECT_EQ(r.out.substr(0, r.out.find("Usage: ")), c.message);
        EXPECT_THAT(r.out, HasSubstr("Usage: \n2D options:\n"));
        EXPECT_EQ(testsupport::folderEntries(dir.path), before);
        EXPECT_EQ(testsupport::readFile(dir / "old"), "previous content");
        EXPECT_EQ(testsupport::readFile(dir / "empty"), "");
    }
}

// Another settings class than the group's is refused before anything is
// written; "User" and "OSP" check their class too.
TEST(PrefToolSingle, InputOfAnotherClassIsRefused)
{
    testsupport::TempDir dir("preftool");
    const std::string in = dir / "in.bin";
    // The file is a valid archive read with its right type, so the loading succeeds and only the
    // class check can refuse it.
    writeSettings(in, "bin", Detector3DSettings());
    struct Case {
        std::string setting, expected;
        // Whether the refusal is followed by the group's usage. User and OSP print the message
        // alone.
        bool usage;
    };
    // OSP and ombrelOptions expect the same class and differ here only in the usage.
    const Case cases[] = {{"2DOptions", "Detector2DSettings", true},
                          {"User", "UserSettings", false},
                          {"OSP", "OisSettings", false},
                          {"ombrelOptions", "OisSettings", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        const auto r =
            runTool(dir, {"-s", c.setting, "-i", in, "-T", "bin", "-o", dir / "out", "-t", "xml"});
        EXPECT_EQ(r.code, 255);
        EXPECT_EQ(r.out.substr(0, r.out.find("Usage: ")),
                  "Input file holds Detector3DSettings, not " + c.expected + "\n");
        // Compares presence with the flag, so a usage that appears where none is expected fails as
        // well.
        EXPECT_EQ(r.out.find("Usage: ") != std::string::npos, c.usage);
        EXPECT_FALSE(boost::filesystem::exists(dir / "out"));
    }
}

// Editing in place: the input is rewritten in its own type.
TEST(PrefToolSingle, EditsInPlace)
{
    testsupport::TempDir dir("preftool");
    const std::string file = dir / "ois.txt";
    OisSettings ois;
    // No option mentions the address, so it has to come from the input file and survive the edit.
    ois._sServerAddress = "192.168.0.9";
    writeSettings(file, "txt", ois);
    const auto r = runTool(dir, {"-s", "ombrelOptions", "-i", file, "-T", "txt", "--Port", "8123"});
    EXPECT_EQ(r.code, 0) << r.out;
    // Changed only after the run: the file was written with the default port, and from here on the
    // object describes the expected result.
    ois._nCommPort = 8123;
    EXPECT_TRUE(equalSettings(readSettings(file, "txt").get(), ois));
    // The only entry is the edited file, so no temporary file remains after a successful save
    // either.
    EXPECT_EQ(testsupport::folderEntries(dir.path), std::set<std::string>{"ois.txt"});
}

// A write that fails (a file-size limit smaller than the new file, inherited
// by the tool) leaves the original byte for byte and no temporary file.
TEST(PrefToolSingle, FailedWriteInPlaceKeepsTheOriginal)
{
    if (!testsupport::kProgramsStartUnderFileSizeLimit) GTEST_SKIP() << "no program starts under a file-size limit here";
    testsupport::TempDir dir("preftool");
    const std::string file = dir / "mon.xml";
    writeSettings(file, "xml", OmbrelMonitorSettings());
    // Read before the limited run, as the file is also that run's output.
    const std::string original = testsupport::readFile(file);
    preftooltest::Result r;
    {
        // The limit is tied to this block so that it covers just the child's run. The result is
        // declared outside the block because it is checked after the limit has ended.
        testsupport::FileSizeLimit limit(64);
        r = runTool(dir, {"-s", "MonitorOptions", "-i", file, "-T", "xml", "--MSMaxT", "60"});
    }
    EXPECT_EQ(r.code, 255);
    // The text starts with the write error, so reading the input and the edit itself went through
    // under the limit.
    EXPECT_THAT(r.out, StartsWith("Error writing Outfile\nUsage: \nOmbrel Monitor options:\n"));
    EXPECT_EQ(testsupport::readFile(file), original);
    EXPECT_EQ(testsupport::folderEntries(dir.path), std::set<std::string>{"mon.xml"});
}

// bin -> xml -> txt -> bin gives equal objects for every group's class.
TEST(PrefToolSingle, ConversionsKeepTheObject)
{
    testsupport::TempDir dir("preftool");
    OisSettings ois;
    ois._sLanguage = "FR";
    StereoCalibSettings stereo;
    stereo._sbName = "rod";
    LangSettings lang;
    lang._sDataPath = "/data";
    Detector2DSettings d2;
    d2._BWRatio = 0.1;
    RFDetectorSettings rf;
    // A third has no finite form in decimal or binary. It survives the XML and text steps
    // unchanged only if enough digits are written; a double needs up to 17 significant ones.
    rf._csRmsThreshold = 1.0 / 3.0;
    Detector3DSettings d3;
    d3._probeAngleThreshold = 75.5;
    OmbrelMonitorSettings mon;
    mon._minTemperature = 3;
    UserSettings user;
    user.setBeepOn(false);
    // The array holds plain pointers to the locals above and owns nothing. The OisSettings object
    // appears twice because two settings keep that class.
    const std::pair<std::string, const Settings*> objects[] = {
        {"OSP", &ois},          {"ombrelOptions", &ois},  {"stereoCalibOptions", &stereo},
        {"LangOptions", &lang}, {"2DOptions", &d2},       {"RFOptions", &rf},
        {"3DOptions", &d3},     {"MonitorOptions", &mon}, {"User", &user}};
    for (const auto& [setting, object] : objects) {
        SCOPED_TRACE(setting);
        writeSettings(dir / "a.bin", "bin", *object);
        // The letter gives the order and the extension gives the type: substr(2) turns "a.bin"
        // into "bin". The output of one step is the input of the next, and the four files are
        // overwritten for each setting.
        const std::pair<std::string, std::string> steps[] = {
            {"a.bin", "b.xml"}, {"b.xml", "c.txt"}, {"c.txt", "d.bin"}};
        for (const auto& [from, to] : steps) {
            const auto r = runTool(dir, {"-s", setting, "-i", dir / from, "-T", from.substr(2),
                                         "-o", dir / to, "-t", to.substr(2)});
            ASSERT_EQ(r.code, 0) << r.out;
            const auto back = readSettings(dir / to, to.substr(2));
            // Stops before the pointer is dereferenced in the comparison below.
            ASSERT_TRUE(back);
            EXPECT_FALSE(*back != *object);
        }
        // The chain starts and ends in binary, so the two files can be compared byte for byte;
        // this also notices a difference that the class's own comparison would not look at.
        EXPECT_EQ(testsupport::readFile(dir / "a.bin"), testsupport::readFile(dir / "d.bin"));
    }
    // XML written with a value, to binary and back: the same bytes.
    ASSERT_EQ(
        runTool(dir, {"-s", "3DOptions", "--NearPlane", "1000", "-o", dir / "1.xml", "-t", "xml"})
            .code,
        0);
    // From here on no value is given, so the runs are pure conversions and the 1000 has to come
    // from the file.
    ASSERT_EQ(runTool(dir, {"-s", "3DOptions", "-i", dir / "1.xml", "-T", "xml", "-o",
                            dir / "2.bin", "-t", "bin"})
                  .code,
              0);
    ASSERT_EQ(runTool(dir, {"-s", "3DOptions", "-i", dir / "2.bin", "-T", "bin", "-o",
                            dir / "3.xml", "-t", "xml"})
                  .code,
              0);
    EXPECT_EQ(testsupport::readFile(dir / "1.xml"), testsupport::readFile(dir / "3.xml"));
    // The closing "<" makes sure that the value ends after 1000, so 10000 or 1000.5 would not
    // match. Without this check two files lacking the edit would still be equal.
    EXPECT_THAT(testsupport::readFile(dir / "1.xml"), HasSubstr("<_nearClippingPlane>1000<"));
}

// Seventeen objects, one archive each, as the settings model writes them.
std::vector<std::unique_ptr<Settings>> seventeenObjects()
{
    // The order matters: the assignments at the end reach into the list by index, and the test
    // reads the copied file back in the same order.
    std::vector<std::unique_ptr<Settings>> v;
    v.push_back(std::make_unique<CameraProcessingSettings>());
    v.push_back(std::make_unique<Detector2DSettings>());
    v.push_back(std::make_unique<Detector3DSettings>());
    v.push_back(std::make_unique<FonctionalitySettings>());
    v.push_back(std::make_unique<ImagePreviewSettings>());
    v.push_back(std::make_unique<LangSettings>());
    v.push_back(std::make_unique<LogSettings>());
    v.push_back(std::make_unique<LogWorkSettings>());
    v.push_back(std::make_unique<OisSettings>());
    v.push_back(std::make_unique<OmbrelMonitorSettings>());
    v.push_back(std::make_unique<ProbeDetectorSettings>());
    v.push_back(std::make_unique<RBEditSettings>());
    v.push_back(std::make_unique<RFDetectorSettings>());
    v.push_back(std::make_unique<StereoCalibSettings>());
    v.push_back(std::make_unique<SurveySettings>());
    v.push_back(std::make_unique<TargetsTrackingSettings>());
    v.push_back(std::make_unique<UserSettings>());
    // Index 8 is the ninth object added and index 2 the third. The casts are not checked at run
    // time, so inserting or moving an entry above means adjusting both indexes; otherwise they
    // would treat an object as a class it is not.
    static_cast<OisSettings&>(*v[8])._nCommPort = 8555;
    static_cast<Detector3DSettings&>(*v[2])._farClippingPlane = 3000;
    return v;
}

// Writes the first `count` objects one after another into a single stream, each with its own save
// call. A count below the size gives a file that ends too early, which the sixteen-object test
// relies on; it must not exceed the number of objects, as the index is not checked.
void writeObjects(const std::string& path, ArchiveType type,
                  const std::vector<std::unique_ptr<Settings>>& objects, std::size_t count)
{
    std::ofstream os(path, std::ios::binary);
    for (std::size_t i = 0; i < count; ++i) save(os, type, objects[i].get());
}

TEST(PrefToolAllOptions, CopiesSeventeenObjectsToTheOtherForm)
{
    testsupport::TempDir dir("preftool");
    const auto objects = seventeenObjects();
    writeObjects(dir / "all.bin", BINARY_ARCHIVE, objects, 17);
    const auto r = runTool(dir, {"-s", "AllOptions", "-i", dir / "all.bin", "-T", "bin", "-o",
                                 dir / "all.xml", "-t", "xml"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(r.out, "");
    // One stream serves all the loads. Each one continues where the previous stopped, so the
    // objects must come back in the order they were written.
    std::ifstream is(dir / "all.xml", std::ios::binary);
    for (const auto& expected : objects) {
        Settings* s = nullptr;
        load(is, XML_ARCHIVE, s);
        // Takes the loaded object over, so it is freed at the end of each pass, even when an
        // assertion leaves the test.
        std::unique_ptr<Settings> back(s);
        ASSERT_TRUE(back);
        // typeid of a dereferenced pointer gives the class of the object itself, so an object of
        // another class in this place is noticed before the values are compared.
        EXPECT_EQ(typeid(*back), typeid(*expected));
        EXPECT_FALSE(*back != *expected);
    }
    // In place, to text and back to binary: the input is read whole first.
    ASSERT_EQ(
        runTool(dir, {"-s", "AllOptions", "-i", dir / "all.xml", "-T", "xml", "-t", "txt"}).code,
        0);
    // The file still has the name all.xml but holds text since the previous run, hence -T txt: the
    // type comes from the option and not from the extension.
    ASSERT_EQ(runTool(dir, {"-s", "AllOptions", "-i", dir / "all.xml", "-T", "txt", "-o",
                            dir / "again.bin", "-t", "bin"})
                  .code,
              0);
    // Binary to XML to text to binary must end in the bytes it began with, for all seventeen
    // objects.
    EXPECT_EQ(testsupport::readFile(dir / "again.bin"), testsupport::readFile(dir / "all.bin"));
}

TEST(PrefToolAllOptions, SixteenObjectsFailAndLeaveTheOutput)
{
    testsupport::TempDir dir("preftool");
    const auto objects = seventeenObjects();
    // One object fewer than the tool expects, so the sixteen that are present can be read and the
    // next one is missing.
    writeObjects(dir / "short.bin", BINARY_ARCHIVE, objects, 16);
    testsupport::writeFile(dir / "out.xml", "kept");
    const Args args{"-s", "AllOptions", "-i", dir / "short.bin", "-T", "bin", "-o", dir / "out.xml",
                    "-t", "xml"};
    const auto r = runTool(dir, args);
    EXPECT_EQ(r.code, 255);
    // Unlike the refusals of the other groups, this failure prints neither a message nor a usage.
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(testsupport::readFile(dir / "out.xml"), "kept");
    EXPECT_EQ(testsupport::folderEntries(dir.path),
              (std::set<std::string>{"out.xml", "short.bin"}));

    // The ERROR line goes to the "Local" logger (the program has no appender).
    testsupport::LogCapture log("Local");
    // runConfig writes to this process's own console, so that output is captured and dropped. The
    // capture has to be closed again with GetCapturedStdout before another one can start.
    testing::internal::CaptureStdout();
    const int code = preftool::runConfig(args);
    testing::internal::GetCapturedStdout();
    // The function itself returns -1; as the exit status of the child above the same failure
    // appears as 255.
    EXPECT_EQ(code, -1);
    EXPECT_TRUE(log.has(
        log4cplus::ERROR_LOG_LEVEL,
        "Logging settings from file : " + (dir / "short.bin") + " to file " + (dir / "out.xml")));
    // Checked again, because the call in this process was a second attempt on the same output.
    EXPECT_EQ(testsupport::readFile(dir / "out.xml"), "kept");

    // Bad type texts.
    EXPECT_EQ(runTool(dir, {"-s", "AllOptions", "-i", dir / "short.bin", "-T", "BIN", "-o",
                            dir / "x", "-t", "xml"})
                  .out,
              "Incorrect input file type\n");
    EXPECT_EQ(runTool(dir, {"-s", "AllOptions", "-i", dir / "short.bin", "-T", "bin", "-o",
                            dir / "x", "-t", "xm"})
                  .out,
              "Incorrect output file type\n");
    // AllOptions only copies, so a line without an input file fails.
    EXPECT_EQ(runTool(dir, {"-s", "AllOptions", "-o", dir / "x", "-t", "xml"}).code, 255);
    // Covers the last three runs together, since all of them name x as their output.
    EXPECT_FALSE(boost::filesystem::exists(dir / "x"));
}

}  // namespace

namespace {

// Failing writes of the other file kinds in place: the original stays byte
// for byte, no temporary file is left.
TEST(PrefToolAllOptions, FailedWritesInPlaceKeepTheOriginal)
{
    if (!testsupport::kProgramsStartUnderFileSizeLimit) GTEST_SKIP() << "no program starts under a file-size limit here";
    testsupport::TempDir dir("preftool");
    const auto objects = seventeenObjects();
    writeObjects(dir / "all.txt", TEXT_ARCHIVE, objects, 17);
    SettingsInterface().saveCommonCfg(dir / "Common.xml", SettingsInterface::XML_FORMAT);
    // The first run converts text to XML over its own input, so the new content would be of
    // another type than the old. The second edits a value in a common file. Both leave out -o and
    // therefore write to the file they read.
    const std::pair<std::string, Args> runs[] = {
        {"all.txt", {"-s", "AllOptions", "-i", dir / "all.txt", "-T", "txt", "-t", "xml"}},
        {"Common.xml",
         {"-s", "SIImagePreview", "-i", dir / "Common.xml", "-T", "xml", "--GreyLevelMean", "99"}},
    };
    for (const auto& [file, args] : runs) {
        SCOPED_TRACE(file);
        // Read anew in each pass and before the limit applies, so it is the content that this run
        // starts from.
        const std::string original = testsupport::readFile(dir / file);
        preftooltest::Result r;
        {
            // The limit has to stay below the size of both new files, or the write would succeed.
            // The block ends it before the checks.
            testsupport::FileSizeLimit limit(256);
            r = runTool(dir, args);
        }
        EXPECT_EQ(r.code, 255);
        EXPECT_EQ(testsupport::readFile(dir / file), original);
        // Both inputs share the folder, so both names are expected after each run, and anything
        // beyond them would be a leftover temporary file.
        EXPECT_EQ(testsupport::folderEntries(dir.path),
                  (std::set<std::string>{"Common.xml", "all.txt"}));
    }
}

}  // namespace
