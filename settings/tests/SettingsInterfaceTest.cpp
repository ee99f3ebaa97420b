/*
 * Exercises saving and loading SettingsInterface, whose groups are spread over a hardware part and
 * a common part, kept in two files or together in one. Each part also carries an "on" and an "off"
 * compensation object: a part save copies group values into the one that the current mode selects,
 * and a part load copies the selected one back into the groups. The mode travels in the hardware
 * part, so a two-file load reads that part first. The tests write files in a temporary folder or
 * read stored ones of older layouts, then compare whole objects, single fields or raw text.
 */
#include "settings/SettingsInterface.h"

#include <gtest/gtest.h>
#include <log4cplus/loglevel.h>

#include <boost/archive/archive_exception.hpp>

#include "settings/SettingsArchive.h"
#include "settings/tests/TestSupport.h"
#include "testing/FileFaults.h"

using namespace prefstoretest;

namespace {

// A rule checked in a loop over these has to hold for Boost's binary archive, which stores no item
// names, as well as for XML.
const SettingsInterface::ArchiveFormat s_formats[] = {SettingsInterface::BINARY_FORMAT,
                                                      SettingsInterface::XML_FORMAT};

// Every group away from its defaults, compensation on.
SettingsInterface changedInterface()
{
    // Each group is filled from its text form and then handed over by its setter. Values are
    // matched to fields by their place in the string, so a field added in the middle of a group's
    // text means reworking its string here.
    SettingsInterface si;
    CameraProcessingSettings cam;
    cam.fromString("1 1 0 25 180 1 1 1 21 2 9000 1100 11 41 230 260");
    si.SetCameraProcessingSettings(cam);
    Detector2DSettings d2;
    d2.fromString("35.50000 350 6 0.45000 0.55000 0 60 0 0.30000 0 2");
    si.SetDetector2DSettings(d2);
    Detector3DSettings d3;
    d3.fromString("70.00000 0.60000 0.70000 800 3500 0");
    si.SetDetector3DSettings(d3);
    ProbeDetectorSettings probe;
    // The text may stop after the file name: the four numbers that toString puts behind it, as in
    // the old version tests, are left out here. The semicolon ends the name, which may hold a
    // space.
    probe.fromString("12 24 0.30000 255 170 35 3 probe body.rb;");
    si.SetProbeDetectorSettings(probe);
    StereoCalibSettings stereo;
    stereo.fromString("0 1200 1300 9000 SB 12;0.05000 0.20000 0.12500 0.30000 1 1 trajectoryK8;");
    si.SetStereoCalibSettings(stereo);
    RFDetectorSettings rf;
    rf.fromString("60 90 0.35000");
    si.SetRFDetectorSettings(rf);
    RBEditSettings rb;
    rb.fromString("95 2.50000");
    si.SetRBEditSettings(rb);
    LogSettings log;
    // Two modules in place of the default twelve, so the level and name lists pass through the
    // archives with a length that a new object does not have.
    log.fromString("Conductor;5;Extra;2;");
    si.SetLogSettings(log);
    LogWorkSettings work;
    work.fromString("1 2 3 0 1 2 6");
    si.SetLogWorkSettings(work);
    SurveySettings survey;
    survey.fromString("11 6 31 1");
    si.SetSurveySettings(survey);
    OmbrelMonitorSettings monitor;
    monitor.fromString("6 50 12 -20 65 8 2 1 23.50000 16.25000");
    si.SetOmbrelMonitorSettings(monitor);
    OisSettings ois;
    ois.fromString("FR; 3 9000 10.0.0.7; 200 0 0");
    si.SetOisSettings(ois);
    TipCalibSettings tip;
    tip.fromString("2500 5 5000 0.20000 0.75000");
    si.SetTipCalibSettings(tip);
    FonctionalitySettings func;
    func.fromString("1 1 1 0 1");  // _bLiteOsp is in neither part
    si.SetFonctionalitySettings(func);
    TargetsTrackingSettings track;
    track.fromString("1 1 1 0 12.50000 5 -1 -20 1");
    si.SetTargetsTrackingSettings(track);
    ImagePreviewSettings preview;
    preview.fromString("140 -5");
    si.SetImagePreviewSettings(preview);
    OmbrelControlSettings am;
    // Three paths and a client name, each ended by a semicolon, with numbers between them; two of
    // them hold a space, which must not split them.
    am.fromString("16 25 C:/in dir/parts; out; count.txt; 18.50000 75 client one;");
    si.SetAutoMeasureSettings(am);
    return si;
}

// Googletest builds a new fixture object for each test, so every test starts with its own folder
// and sees no files of another.
class SettingsInterfaceFiles : public ::testing::Test {
protected:
    TempDir dir;
    std::string path(const std::string& leaf) const { return dir / leaf; }
    // The two-file save and load work with these two subfolders of the folder they are given. The
    // tests of single parts do without them.
    void makeDirs() const
    {
        boost::filesystem::create_directories(dir.path / "custom");
        boost::filesystem::create_directories(dir.path / "default");
    }
};

}  // namespace

TEST_F(SettingsInterfaceFiles, PartsRoundTripInBothFormats)
{
    const SettingsInterface original = changedInterface();
    for (auto format : s_formats) {
        // A save changes the object it is called on, so each format starts from a fresh copy of
        // the original. Otherwise the second round would begin with compensation objects already
        // filled by the first.
        SettingsInterface writer = original;
        writer.saveHdwCfg(path("hdw"), format);
        writer.saveCommonCfg(path("common"), format);
        EXPECT_TRUE(writer != original);  // the "on" objects took the group values

        SettingsInterface reader;
        // Hardware before common, since the mode read here selects the compensation object that
        // the common load applies.
        reader.loadHdwCfg(path("hdw"), format);
        reader.loadCommonCfg(path("common"), format);
        // The comparison is with the writer, not the original: the files hold the compensation
        // objects as the save left them, and the reader now has those.
        EXPECT_FALSE(reader != writer) << "format " << format;
        // A check by text beside the one by operator!=, so that a field the operator did not look
        // at would still show here.
        EXPECT_EQ(reader.GetTargetsTrackingSettings().toString(), "1 1 1 0 12.50000 5 -1 -20 1");
    }
}

TEST_F(SettingsInterfaceFiles, XmlPartsHoldTheItemsInTableOrder)
{
    SettingsInterface si;
    si.saveHdwCfg(path("hdw.xml"), SettingsInterface::XML_FORMAT);
    si.saveCommonCfg(path("common.xml"), SettingsInterface::XML_FORMAT);
    // The order is part of the file format, not a matter of style: a binary archive is read back
    // purely by position, so swapping two rows would make existing binary files unreadable or mix
    // up their values.
    const std::vector<std::string> hardware = {"_bTemperatureUVComp",
                                               "_bAdaptativeShutter",
                                               "_nDefaultExposureTime",
                                               "_nDefaultExposureMax",
                                               "_bRevertCameraY",
                                               "_nShutterTimeBase",
                                               "_nSTBMin",
                                               "_nSTBMax",
                                               "_nearClippingPlane",
                                               "_farClippingPlane",
                                               "_bConstrainToClipPlanes",
                                               "_oneShotAcqCount",
                                               "_oneShotAcqCountToResign",
                                               "_acqCount",
                                               "_acqCountToResign",
                                               "_xySbDetectionCount",
                                               "_zSbDetectionCount",
                                               "_maxTryCount",
                                               "_bTargetsTracking",
                                               "_oHdwUVCompActivedSettings",
                                               "_oHdwUVCompDesactivedSettings"};
    // _maxTryCount and _bTargetsTracking stand in both lists, so a name alone does not tell which
    // part an item belongs to. As in the hardware part, the two compensation objects come last.
    const std::vector<std::string> common = {"_maxStereoCalibLife",
                                             "_tempAnalysisPeriod",
                                             "_calibToRefTempDiff",
                                             "_minTemperature",
                                             "_maxTemperature",
                                             "_fTemperatureHighGradientThreshold",
                                             "_fTemperatureLowGradientThreshold",
                                             "_imageCompressionMode",
                                             "_allowTipSelect",
                                             "_bLaunchServer",
                                             "_nCommPort",
                                             "_nSensorId",
                                             "_nSerialPort",
                                             "_sLanguage",
                                             "_sServerAddress",
                                             "_nMeanGreyLevel",
                                             "_bEccentricityComp",
                                             "_bRetroComp",
                                             "_bMaskThicknessComp",
                                             "_nSlidingTemperatureValue",
                                             "_nTemperatureDelay",
                                             "_nTemperatureAnalysisPeriod",
                                             "_nTemperatureWorkingPeriod",
                                             "_binaryThreshold",
                                             "_maxBlobArea",
                                             "_minBlobArea",
                                             "_BWRatio",
                                             "_AspectRatio",
                                             "_maxBlobCount",
                                             "_bCorrectResiduals",
                                             "_binLabelEncoding",
                                             "_useGaussModel",
                                             "_eGaussModelType",
                                             "_probeAngleThreshold",
                                             "_vLevels",
                                             "_vModuleNames",
                                             "_detectionData",
                                             "_detectionStatus",
                                             "_detectStatusLevel",
                                             "_sbcCalibData",
                                             "_sbcCalibStatus",
                                             "_tipCalibData",
                                             "_tipCalibStatus",
                                             "_mandatoryTargetMask",
                                             "_nTargetFixedAngle",
                                             "_nProbeViewAngleThreshold",
                                             "_nLaserLogicalId",
                                             "_rbFileName",
                                             "_probeDetectRadius",
                                             "_estimateOpticalCenters",
                                             "_sbName",
                                             "_sTrajectoryFullPath",
                                             "_bAllowFreeCalib",
                                             "_bAllowTrajectoryChoice",
                                             "_bDiagnosticMode",
                                             "_daysLimitToKeepSessions",
                                             "_maxSessionCount",
                                             "_minutesTimeLimitBetweenSessions",
                                             "_posDetectionCount",
                                             "_dirDetectionCount",
                                             "_maxTryCount",
                                             "_bTargetsPositions",
                                             "_bTargetsTracking",
                                             "_bTimer",
                                             "_bLogAllTargets",
                                             "_bTrigExt",
                                             "_dSearchRaduis",
                                             "_nPrecision",
                                             "_nTimer",
                                             "_bHasLifeTime",
                                             "_nLifeTime",
                                             "_bFixedFile",
                                             "_dConfusedTargetsThreshold",
                                             "_nGreyLevelMean",
                                             "_nGreyLevelTolerance",
                                             "_bPartAlignement",
                                             "_bOmbrelControl",
                                             "AM_nDetectionCount",
                                             "AM_maxTryCount",
                                             "AM_sInputPath",
                                             "AM_sOutputPath",
                                             "AM_sLastPartIdPath",
                                             "AM_fRadiusThreshold",
                                             "AM_PercentLimit",
                                             "AM_ClientID",
                                             "_oCommonUVCompActivedSettings",
                                             "_oCommonUVCompDesactivedSettings"};
    // Guards the expected list itself: a name dropped or doubled here by mistake is reported as
    // such, before the comparison with the file.
    ASSERT_EQ(common.size(), 87u);
    const std::string hdwXml = readFile(path("hdw.xml"));
    const std::string commonXml = readFile(path("common.xml"));
    // Items nested deeper, such as the entries of _vLevels or the fields of a compensation object,
    // are not collected, so a list or an object counts as one name.
    EXPECT_EQ(itemsOneTabDeep(hdwXml), hardware);
    EXPECT_EQ(itemsOneTabDeep(commonXml), common);
    // Both parts are stored under the same class name and version; what differs is the set of
    // items. Raising the class version means changing the number here and in the test that patches
    // the header.
    for (const std::string& xml : {hdwXml, commonXml})
        EXPECT_NE(
            xml.find("<oSettingsInterface class_id=\"0\" tracking_level=\"1\" version=\"14\""),
            std::string::npos);
}

TEST_F(SettingsInterfaceFiles, HardwarePartAppliesTheCompensationSetOfTheFileMode)
{
    SettingsInterface si;  // compensation on by default
    Detector2DSettings d2 = si.GetDetector2DSettings();
    // With compensation on, the save below puts 0.7 into the file's "on" object, while the "off"
    // object keeps its 0.2. The two loads that follow can so be told apart by this one number.
    d2._pairingThreshold = 0.7;
    si.SetDetector2DSettings(d2);
    si.saveHdwCfg(path("hdw"), SettingsInterface::BINARY_FORMAT);

    SettingsInterface back;
    CameraProcessingSettings off = back.GetCameraProcessingSettings();
    off._bTemperatureUVComp = false;  // overwritten by the file's mode
    back.SetCameraProcessingSettings(off);
    // The file says "on", so the load first replaces the receiver's "off" and then applies the
    // "on" object, which gives 0.7. Choosing by the receiver's old mode would have given 0.2.
    back.loadHdwCfg(path("hdw"), SettingsInterface::BINARY_FORMAT);
    EXPECT_TRUE(back.GetCameraProcessingSettings()._bTemperatureUVComp);
    EXPECT_EQ(back.GetDetector2DSettings()._pairingThreshold, 0.7);

    SettingsInterface offSet;
    // The extra argument selects the object in place of the mode stored in the file: the file says
    // "on", yet false brings in the "off" object.
    offSet.loadHdwCfg(path("hdw"), false, SettingsInterface::BINARY_FORMAT);
    EXPECT_EQ(offSet.GetDetector2DSettings()._pairingThreshold, 0.2);  // the file's "off" object
}

TEST_F(SettingsInterfaceFiles, CommonPartOfVersion13KeepsTheShutterItems)
{
    SettingsInterface si;
    // No hardware part is read before this, so the new object's default mode, compensation on,
    // selects the set to apply.
    si.loadCommonCfg(dataPath("common_v13.xml"), SettingsInterface::XML_FORMAT);
    const CameraProcessingSettings cam = si.GetCameraProcessingSettings();
    EXPECT_EQ(cam._nShutterTimeBase, 33u);
    EXPECT_EQ(cam._nSTBMin, 3);
    EXPECT_EQ(cam._nSTBMax, 3333);
    EXPECT_EQ(si.GetOmbrelMonitorSettings()._maxStereoCalibLife, 7);
    EXPECT_EQ(si.GetStereoCalibSettings()._sTrajectoryFullPath, "trajectoryK9");
    // A new object has 10 here, so 12 shows that the set from the file has reached the group.
    EXPECT_EQ(si.GetOmbrelMonitorSettings()._referenceTemperatureRange, 12);  // "on" set

    SettingsInterface hw;
    CameraProcessingSettings before = hw.GetCameraProcessingSettings();
    // The preset value 44 is still there after the load: the hardware part of version 13 does not
    // bring this item, although the version 14 table lists it in the hardware part. The load must
    // leave such an item alone rather than reset it.
    before._nShutterTimeBase = 44;
    hw.SetCameraProcessingSettings(before);
    hw.loadHdwCfg(dataPath("hdw_v13.xml"), SettingsInterface::XML_FORMAT);
    EXPECT_EQ(hw.GetCameraProcessingSettings()._nShutterTimeBase, 44u);
    EXPECT_EQ(hw.GetCameraProcessingSettings()._nDefaultExposureTime, 230);
    EXPECT_TRUE(hw.GetFonctionalitySettings()._bTargetsTracking);
    // A new object has 0.2; the 0.3 comes from the compensation object in the file.
    EXPECT_EQ(hw.GetDetector2DSettings()._pairingThreshold, 0.3);
}

TEST_F(SettingsInterfaceFiles, CommonPartOfVersion2ReadsOnlyItsItems)
{
    SettingsInterface si;
    TargetsTrackingSettings track;
    // Version 2 of the common part does not bring _nTimer. Presetting it to 4 shows that the load
    // keeps the receiver's value for an item it does not read.
    track._nTimer = 4;
    si.SetTargetsTrackingSettings(track);
    si.loadCommonCfg(dataPath("common_v2.xml"), SettingsInterface::XML_FORMAT);
    EXPECT_TRUE(si.GetFonctionalitySettings()._bTargetsPositions);
    EXPECT_FALSE(si.GetFonctionalitySettings()._bTargetsTracking);
    EXPECT_EQ(si.GetTargetsTrackingSettings()._nTimer, 4);
    EXPECT_EQ(si.GetProbeDetectorSettings()._nLaserLogicalId, 7);
    EXPECT_EQ(si.GetDetector2DSettings()._eGaussModelType, 1);
    EXPECT_EQ(si.GetImagePreviewSettings()._nGreyLevelMean, 150);
    EXPECT_EQ(si.GetAutoMeasureSettings()._sClientName, "");
    EXPECT_EQ(si.GetOmbrelMonitorSettings()._maxStereoCalibLife, 7);
    EXPECT_EQ(si.GetCameraProcessingSettings()._nShutterTimeBase, 33u);
}

TEST_F(SettingsInterfaceFiles, OldLayoutXmlLoadsThroughTheSecondAttempt)
{
    // The capture has to exist before the loads, since it is there to catch what they log.
    LogCapture log;
    SettingsInterface si;
    si.loadHdwCfg(dataPath("hdw_old.xml"), SettingsInterface::XML_FORMAT);
    si.loadCommonCfg(dataPath("common_old.xml"), SettingsInterface::XML_FORMAT);
    // The failed first attempt must not be reported as fatal. That message belongs to a file on
    // which the second attempt fails too, as in the test with the damaged files.
    EXPECT_TRUE(log.messages(log4cplus::FATAL_LOG_LEVEL).empty());
    EXPECT_EQ(si.GetCameraProcessingSettings()._nDefaultExposureTime, 230);
    EXPECT_EQ(si.GetDetector3DSettings()._nearClippingPlane, 850u);
    EXPECT_FALSE(si.GetFonctionalitySettings()._bTargetsTracking);  // not in the old layout
    EXPECT_EQ(si.GetOmbrelMonitorSettings()._maxStereoCalibLife, 7);
    EXPECT_EQ(si.GetCameraProcessingSettings()._nShutterTimeBase, 33u);
    EXPECT_EQ(si.GetCameraProcessingSettings()._nMeanGreyLevel, 190u);
    EXPECT_FALSE(si.GetFonctionalitySettings()._bTargetsPositions);
    // Again the "on" set of the file, as a new object has 10: the second attempt has to apply the
    // compensation object just like the first.
    EXPECT_EQ(si.GetOmbrelMonitorSettings()._referenceTemperatureRange, 12);
}

TEST_F(SettingsInterfaceFiles, OldLayoutBinaryLoadsThroughTheSecondAttempt)
{
    // The old hardware part written item by item: rows 1 to 5, 9 to 18, 20, 21.
    HdwUVCompSettings on;
    // Marks the "on" object; the "off" object keeps its default, so the pairing threshold read at
    // the end tells which of the two was applied.
    on.SetPairingThreshold(0.33);
    const HdwUVCompSettings off;
    {
        // The inner block closes the archive and then the stream before the load opens the file.
        // Without it, data could still sit in the stream's buffer.
        std::ofstream os(path("hdw_old.cfg"), std::ios::binary);
        boost::archive::binary_oarchive ar(os);
        const bool tempComp = true, adaptative = false, revert = true, constrain = false;
        // The widths have to match the fields being loaded: a binary archive holds bare bytes, so
        // a 32-bit number where 16 bits are expected would shift every item after it.
        const std::uint16_t exposure = 230, exposureMax = 255, xy = 1200, z = 1300, tries = 900;
        const std::uint32_t nearPlane = 850, farPlane = 3100, oneShot = 11, resign = 22, acq = 33,
                            acqResign = 44;
        // The items go straight into the archive with no SettingsInterface object around them, so
        // there is no class version to read. The three shutter items and _bTargetsTracking are
        // left out of the sequence.
        ar << tempComp << adaptative << exposure << exposureMax << revert << nearPlane << farPlane
           << constrain << oneShot << resign << acq << acqResign << xy << z << tries << on << off;
    }
    LogCapture log;
    SettingsInterface si;
    si.loadHdwCfg(path("hdw_old.cfg"), SettingsInterface::BINARY_FORMAT);
    EXPECT_TRUE(log.messages(log4cplus::FATAL_LOG_LEVEL).empty());
    const CameraProcessingSettings cam = si.GetCameraProcessingSettings();
    EXPECT_FALSE(cam._bAdaptativeShutter);
    EXPECT_TRUE(cam._bRevertCameraY);
    EXPECT_EQ(cam._nDefaultExposureMax, 255);
    EXPECT_EQ(si.GetDetector3DSettings()._farClippingPlane, 3100u);
    EXPECT_FALSE(si.GetDetector3DSettings()._bConstrainToClipPlanes);
    EXPECT_EQ(si.GetRFDetectorSettings()._acqCountToResign, 44u);
    EXPECT_EQ(si.GetStereoCalibSettings()._maxTryCount, 900);
    // tempComp was written as true, so the "on" object applies and gives 0.33.
    EXPECT_EQ(si.GetDetector2DSettings()._pairingThreshold, 0.33);
}

// Class versions 0 and 1 are refused with the model's error, by the one-file
// load as by the part loads, which try the old layout first.
TEST_F(SettingsInterfaceFiles, ClassVersionsBelowTwoAreRefusedWithTheModelsError)
{
    const SettingsInterface writer = changedInterface();
    // Saving changes the object, which a const one does not allow, hence the temporary copy. Both
    // files are written with the current version and then patched below.
    SettingsInterface(writer).save(path("one.xml"), SettingsInterface::XML_FORMAT);
    SettingsInterface(writer).saveCommonCfg(path("common.xml"), SettingsInterface::XML_FORMAT);
    for (const char* version : {"0", "1"}) {
        SCOPED_TRACE(version);
        for (const char* name : {"one.xml", "common.xml"}) {
            std::string xml = readFile(path(name));
            const std::string current = "tracking_level=\"1\" version=\"14\"";
            const std::size_t at = xml.find(current);
            ASSERT_NE(at, std::string::npos) << xml.substr(0, 300);
            // Just the number in the header changes; the items stay those of version 14. Replacing
            // the first match is enough, as Boost stores the version of a class once per archive,
            // with its first object.
            xml.replace(at, current.size(), std::string("tracking_level=\"1\" version=\"") + version + "\"");
            writeFile(path(std::string("old-") + name), xml);
        }
        SettingsInterface si;
        // Taken before the loads, so that each refusal can be followed by a check that the
        // receiver still equals it.
        const SettingsInterface before = si;
        EXPECT_EQ(errorMessage([&] { si.load(path("old-one.xml"), SettingsInterface::XML_FORMAT); }),
                  "Bad version number");
        EXPECT_FALSE(si != before);
        // The old layout does not read either: the archive's error.
        EXPECT_THROW(si.loadCommonCfg(path("old-common.xml"), SettingsInterface::XML_FORMAT),
                     boost::archive::archive_exception);
        EXPECT_FALSE(si != before);
    }
}

TEST_F(SettingsInterfaceFiles, DamagedFileIsRefusedAndChangesNothing)
{
    SettingsInterface writer = changedInterface();
    writer.saveCommonCfg(path("common"), SettingsInterface::BINARY_FORMAT);
    writer.saveCommonCfg(path("common.xml"), SettingsInterface::XML_FORMAT);
    const std::string binary = readFile(path("common"));
    // Half of a file starts correctly and then ends in the middle of the data, so the failure
    // comes after some items could have been read. That makes the check for an unchanged receiver
    // meaningful.
    writeFile(path("cut"), binary.substr(0, binary.size() / 2));
    const std::string xml = readFile(path("common.xml"));
    writeFile(path("cut.xml"), xml.substr(0, xml.size() / 2));

    for (auto format : s_formats) {
        // A new capture for each format, so the messages of the first round do not count in the
        // second.
        LogCapture log;
        SettingsInterface si;
        const SettingsInterface before = si;
        const std::string file = format == SettingsInterface::XML_FORMAT ? "cut.xml" : "cut";
        EXPECT_THROW(si.loadCommonCfg(path(file), format), boost::archive::archive_exception);
        EXPECT_FALSE(si != before);
        // Comparing the whole list also limits the count: two attempts are made on the file, but a
        // single fatal message may come out.
        EXPECT_EQ(log.messages(log4cplus::FATAL_LOG_LEVEL),
                  std::vector<std::string>{"loadCommonCfg - Error load archive"});
    }
}

TEST_F(SettingsInterfaceFiles, LogLevelsAndNamesOfDifferentLengthsAreRefused)
{
    SettingsInterface().saveCommonCfg(path("common.xml"), SettingsInterface::XML_FORMAT);
    std::string xml = readFile(path("common.xml"));
    const std::string levels = "<_vLevels>\n\t\t<count>12</count>";
    ASSERT_NE(xml.find(levels), std::string::npos);
    // The count and the items are lowered together, so the list of levels reads without an archive
    // error. What remains is 11 levels against 12 names, and this mismatch has to stop the load.
    xml.replace(xml.find(levels), levels.size(), "<_vLevels>\n\t\t<count>11</count>");
    xml.erase(xml.find("\t\t<item>3</item>\n"), std::string("\t\t<item>3</item>\n").size());
    writeFile(path("bad.xml"), xml);
    SettingsInterface si;
    EXPECT_NE(
        errorMessage([&] { si.loadCommonCfg(path("bad.xml"), SettingsInterface::XML_FORMAT); }),
        "");
    // The refused lists must not reach the receiver, which still has its twelve modules.
    EXPECT_EQ(si.GetLogSettings().moduleCount(), 12u);
}

TEST_F(SettingsInterfaceFiles, FailedSaveKeepsThePreviousFile)
{
    SettingsInterface().saveCommonCfg(path("common.cfg"), SettingsInterface::BINARY_FORMAT);
    const std::string before = readFile(path("common.cfg"));
    {
        // The limit is lifted at the end of the block, before the file is read back and the next
        // save is tried.
        const testsupport::FileSizeLimit full(16);  // the disk fills up during the write
        EXPECT_ANY_THROW(changedInterface().saveCommonCfg(path("common.cfg"),
                                                          SettingsInterface::BINARY_FORMAT));
    }
    // Byte for byte the old content. A save that opened the target itself for writing would
    // already have emptied it when the write failed, so the new content may not go directly over
    // the old.
    EXPECT_EQ(readFile(path("common.cfg")), before);

    // The second way to fail: the target folder does not exist. The save reports this as an
    // archive error and must not create the folders on the way, which the next check confirms.
    EXPECT_THROW(SettingsInterface().saveHdwCfg(path("missing/dir/hdw.cfg"),
                                                SettingsInterface::BINARY_FORMAT),
                 boost::archive::archive_exception);
    EXPECT_FALSE(boost::filesystem::exists(path("missing")));
}

TEST_F(SettingsInterfaceFiles, TwoFilesPreferTheCustomisedOnes)
{
    makeDirs();
    SettingsInterface shipped;
    // The two-file save writes into custom, with the hardware part as Unknown.xml and the shared
    // part as Common.xml.
    shipped.save(dir.path.string(), "", SettingsInterface::XML_FORMAT);
    EXPECT_TRUE(boost::filesystem::exists(path("custom/Unknown.xml")));
    EXPECT_TRUE(boost::filesystem::exists(path("custom/Common.xml")));
    // Recreates the state before any customising: the common file is found in default alone, and
    // there is no hardware file in either folder.
    boost::filesystem::rename(path("custom/Common.xml"), path("default/Common.xml"));
    boost::filesystem::remove(path("custom/Unknown.xml"));

    SettingsInterface changed = changedInterface();
    // Starts from changed values, so the 5 expected below can come from nothing but the default
    // file. The missing hardware file is no error and leaves the reader's hardware values as they
    // were.
    SettingsInterface reader = changed;
    reader.load(dir.path.string(), "", SettingsInterface::XML_FORMAT);
    EXPECT_EQ(reader.GetOmbrelMonitorSettings()._maxStereoCalibLife, 5);  // default Common
    EXPECT_EQ(reader.GetDetector3DSettings()._nearClippingPlane, 800u);   // no hardware file

    SettingsInterface custom = changed;
    OmbrelMonitorSettings monitor = custom.GetOmbrelMonitorSettings();
    monitor._maxStereoCalibLife = 9;
    custom.SetOmbrelMonitorSettings(monitor);
    // Now Common.xml exists in both folders, with 9 in custom and 5 in default. The load must take
    // the 9.
    custom.saveCommonCfg(path("custom/Common.xml"), SettingsInterface::XML_FORMAT);
    SettingsInterface reader2;
    reader2.load(dir.path.string(), "", SettingsInterface::XML_FORMAT);
    EXPECT_EQ(reader2.GetOmbrelMonitorSettings()._maxStereoCalibLife, 9);

    LogCapture log;
    SettingsInterface untouched = changed;
    // The format decides the extension looked for, so the XML file present in each folder is
    // ignored. With nothing to read, the load leaves the object as it was and logs no warning or
    // error.
    untouched.load(dir.path.string(), "", SettingsInterface::BINARY_FORMAT);  // no .cfg files
    EXPECT_FALSE(untouched != changed);
    for (int level :
         {log4cplus::WARN_LOG_LEVEL, log4cplus::ERROR_LOG_LEVEL, log4cplus::FATAL_LOG_LEVEL})
        EXPECT_TRUE(log.messages(level).empty());
}

TEST_F(SettingsInterfaceFiles, TwoFileLoadReadsTheHardwarePartFirst)
{
    makeDirs();
    SettingsInterface writer;
    CameraProcessingSettings cam = writer.GetCameraProcessingSettings();
    cam._bTemperatureUVComp = false;
    writer.SetCameraProcessingSettings(cam);
    OmbrelMonitorSettings monitor = writer.GetOmbrelMonitorSettings();
    // The save copies this 8 into the "off" object of the common part, because compensation has
    // just been switched off; the "on" object stays untouched.
    monitor._referenceTemperatureRange = 8;  // goes to the "off" set
    writer.SetOmbrelMonitorSettings(monitor);
    writer.save(dir.path.string(), "Head7", SettingsInterface::BINARY_FORMAT);
    EXPECT_TRUE(boost::filesystem::exists(path("custom/Head7.cfg")));

    SettingsInterface reader;  // compensation on until the hardware part says off
    // The hardware part turns the mode off first, so the common part then applies its "off" object
    // and gives 8. In the reverse order the reader's default mode would pick the "on" object, and
    // the 8 would be lost.
    reader.load(dir.path.string(), "Head7", SettingsInterface::BINARY_FORMAT);
    EXPECT_FALSE(reader.GetCameraProcessingSettings()._bTemperatureUVComp);
    EXPECT_EQ(reader.GetOmbrelMonitorSettings()._referenceTemperatureRange, 8);
}

TEST_F(SettingsInterfaceFiles, OneFileHoldsBothPartsWithoutCompensationCopying)
{
    for (auto format : s_formats) {
        const SettingsInterface original = changedInterface();
        SettingsInterface(original).save(path("one"), format);
        if (format == SettingsInterface::XML_FORMAT) {
            const std::string xml = readFile(path("one"));
            // In a single file the common part comes before the hardware part, the reverse of the
            // order in which two files are loaded. Files already written depend on it.
            EXPECT_LT(xml.find("<CommonCfg class_id=\"0\""), xml.find("<HdwCfg"));
        }

        SettingsInterface reader;
        reader.load(path("one"), format);
        // The compensation objects came from the file; the groups' compensation
        // fields are the receiver's, which the objects then carry back.
        EXPECT_EQ(reader.GetDetector2DSettings()._pairingThreshold, 0.2);
        EXPECT_EQ(reader.GetOmbrelMonitorSettings()._referenceTemperatureRange, 10);
        // An ordinary field of the same group does come from the file: 35.5 is the value set in
        // changedInterface. So one group ends up with fields from two sources.
        EXPECT_EQ(reader.GetDetector2DSettings()._binaryThreshold, 35.5);
        EXPECT_EQ(reader.GetDetector3DSettings()._nearClippingPlane, 800u);
        // The seven groups that hold compensation fields are taken from the reader, which leaves
        // the others to be compared with the original. A group that gains its first compensation
        // field needs a further setter here.
        SettingsInterface expected = original;
        expected.SetDetector2DSettings(reader.GetDetector2DSettings());
        expected.SetDetector3DSettings(reader.GetDetector3DSettings());
        expected.SetProbeDetectorSettings(reader.GetProbeDetectorSettings());
        expected.SetRFDetectorSettings(reader.GetRFDetectorSettings());
        expected.SetStereoCalibSettings(reader.GetStereoCalibSettings());
        expected.SetTipCalibSettings(reader.GetTipCalibSettings());
        expected.SetOmbrelMonitorSettings(reader.GetOmbrelMonitorSettings());
        EXPECT_FALSE(reader != expected) << "format " << format;
        EXPECT_EQ(reader.GetDetector3DSettings()._farClippingPlane, 3500u);
    }
}

TEST(SettingsInterface, ThePartSelectorIsNotCompared)
{
    TempDir dir;
    SettingsInterface a;
    // Copied before the save, so a and b differ in the selector. The groups are at their defaults,
    // and filling the "on" object from them leaves the two equal, unlike in the round trip with
    // changed groups.
    const SettingsInterface b = a;
    a.saveCommonCfg(dir / "c", SettingsInterface::BINARY_FORMAT);  // selector now "common"
    EXPECT_FALSE(a != b);
    SettingsInterface c = a;
    LogSettings log;
    // The counter-check: one changed log level must make the objects unequal, so the result above
    // is not due to an operator that finds everything equal.
    log.setLevel(OAData::MOD_NETLINK, OAData::LOG_DEBUG);
    c.SetLogSettings(log);
    EXPECT_TRUE(c != a);
}
