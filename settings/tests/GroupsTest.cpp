// Every settings group through one table: defaults and their text, archive
// item names and order, export key and class version, and for each field its
// category (setFrom, diffFrom), comparison, text and archive round trips.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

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
#include "settings/StereoCalibSettings.h"
#include "settings/SurveySettings.h"
#include "settings/TargetsTrackingSettings.h"
#include "settings/TipCalibSettings.h"
#include "settings/UserSettings.h"
#include "settings/tests/TestSupport.h"

using namespace prefstoretest;

namespace {

enum Category { COMMON = 0, HARDWARE = 1, COMPENSATION = 2, NO_CATEGORY = 3 };

template <class T>
struct Field {
    const char* name;
    std::function<void(T&)> change;  // to a value the text form carries
    Category category;
};

template <class T>
struct Group;

#define FIELD(field, value, category)                       \
    {                                                       \
#field, [](Type & s) { s.field = value; }, category \
    }

template <>
struct Group<OisSettings> {
    using Type = OisSettings;
    static constexpr const char* name = "OisSettings";
    static constexpr int version = 2;
    static const char* defaultText() { return "EN; 1 8001 127.0.0.1; 0 1 1"; }
    static std::vector<std::string> items()
    {
        return {"Settings",        "_sLanguage", "_nSerialPort",   "_nCommPort",
                "_sServerAddress", "_nSensorId", "_bLaunchServer", "_allowTipSelect"};
    }
    static std::vector<Field<Type>> fields()
    {
        return {FIELD(_sLanguage, "FR", COMMON),      FIELD(_bLaunchServer, false, COMMON),
                FIELD(_nCommPort, 9000, COMMON),      FIELD(_sServerAddress, "10.0.0.7", COMMON),
                FIELD(_nSensorId, 200, COMMON),       FIELD(_nSerialPort, 3, COMMON),
                FIELD(_allowTipSelect, false, COMMON)};
    }
};

template <>
struct Group<UserSettings> {
    using Type = UserSettings;
    static constexpr const char* name = "UserSettings";
    static constexpr int version = 2;
    static const char* defaultText() { return "1  a  a  a  a  a"; }
    static std::vector<std::string> items()
    {
        return {"Settings", "_beepOnShot", "nbC", "nbC", "nbC", "nbC", "nbC"};
    }
    static std::vector<Field<Type>> fields()
    {
        auto level = [](int n, const char* code) {
            return Field<Type>{"level", [n, code](Type& s) { s.setUserLevel(n, code); }, COMMON};
        };
        return {{"_beepOnShot", [](Type& s) { s.setBeepOn(false); }, COMMON},
                level(0, "xyz"),
                level(1, "two words"),
                level(2, "123456"),
                level(3, "0123456789012345678901234567890123456789"),
                level(4, "Q7!x%")};
    }
};

template <>
struct Group<LangSettings> {
    using Type = LangSettings;
    static constexpr const char* name = "LangSettings";
    static constexpr int version = 1;
    static const char* defaultText()
    {
        return "EN; C:\\Documents and Settings\\All Users\\Application Data\\Wendrix;";
    }
    static std::vector<std::string> items() { return {"Settings", "_sLanguage", "_sDataPath"}; }
    static std::vector<Field<Type>> fields()
    {
        return {FIELD(_sLanguage, "DE", COMMON), FIELD(_sDataPath, "/opt/lang files", COMMON)};
    }
};

template <>
struct Group<LogSettings> {
    using Type = LogSettings;
    static constexpr const char* name = "LogSettings";
    static constexpr int version = 1;
    static const char* defaultText()
    {
        return "Conductor;4;SightKit;3;PoseFinder;3;DoorTalk;3;Analyzer;3;Stiffset;3;GearHub;3;"
               "RodGauge;3;GrabMaster;3;NetLink;3;SpotKit;3;Camfeed;3;";
    }
    static std::vector<std::string> items() { return {"Settings", "_vModuleNames", "_vLevels"}; }
    static std::vector<Field<Type>> fields()
    {
        return {{"_vLevels", [](Type& s) { s.setLevel(OAData::MOD_CAMFEED, OAData::LOG_TRACE); },
                 COMMON},
                {"_vModuleNames", [](Type& s) { s.fromString("Conductor;4;Extra;2;"); }, COMMON}};
    }
};

template <>
struct Group<LogWorkSettings> {
    using Type = LogWorkSettings;
    static constexpr const char* name = "LogWorkSettings";
    static constexpr int version = 2;
    static const char* defaultText() { return "0 0 0 3 3 3 3"; }
    static std::vector<std::string> items()
    {
        return {"Settings",        "_sbcCalibData",   "_tipCalibData",    "_detectionData",
                "_sbcCalibStatus", "_tipCalibStatus", "_detectionStatus", "_detectStatusLevel"};
    }
    static std::vector<Field<Type>> fields()
    {
        return {FIELD(_sbcCalibData, Type::OUT_FILE, COMMON),
                FIELD(_tipCalibData, Type::OUT_CONSOLE, COMMON),
                FIELD(_detectionData, Type::OUT_BOTH, COMMON),
                FIELD(_sbcCalibStatus, Type::OUT_NONE, COMMON),
                FIELD(_tipCalibStatus, Type::OUT_FILE, COMMON),
                FIELD(_detectionStatus, Type::OUT_CONSOLE, COMMON),
                FIELD(_detectStatusLevel, 6, COMMON)};
    }
};

template <>
struct Group<SurveySettings> {
    using Type = SurveySettings;
    static constexpr const char* name = "SurveySettings";
    static constexpr int version = 2;
    static const char* defaultText() { return "10 5 30 0"; }
    static std::vector<std::string> items()
    {
        return {"Settings", "_maxSessionCount", "_minutesTimeLimitBetweenSessions",
                "_daysLimitToKeepSessions", "_bDiagnosticMode"};
    }
    static std::vector<Field<Type>> fields()
    {
        return {FIELD(_maxSessionCount, 11, COMMON),
                FIELD(_minutesTimeLimitBetweenSessions, 6, COMMON),
                FIELD(_daysLimitToKeepSessions, 31, COMMON), FIELD(_bDiagnosticMode, true, COMMON)};
    }
};

template <>
struct Group<StereoCalibSettings> {
    using Type = StereoCalibSettings;
    static constexpr const char* name = "StereoCalibSettings";
    static constexpr int version = 3;
    static const char* defaultText()
    {
        return "1 1500 1500 10000 ;0.04000 0.10000 0.02500 0.10000 0 0 trajectoryK7;";
    }
    static std::vector<std::string> items()
    {
        return {"Settings",
                "_estimateOpticalCenters",
                "_xySbDetectionCount",
                "_zSbDetectionCount",
                "_maxTryCount",
                "_sbName",
                "_epipolarRmsThreshold",
                "_metricRmsThreshold",
                "_epipolarWeight",
                "_metricWeight",
                "_bAllowFreeCalib",
                "_bAllowTrajectoryChoice",
                "_sTrajectoryFullPath"};
    }
    static std::vector<Field<Type>> fields()
    {
        return {FIELD(_estimateOpticalCenters, false, COMMON),
                FIELD(_xySbDetectionCount, 1200, HARDWARE),
                FIELD(_zSbDetectionCount, 1300, HARDWARE),
                FIELD(_maxTryCount, 9000, HARDWARE),
                FIELD(_sbName, "bars/SB 12", COMMON),
                FIELD(_epipolarRmsThreshold, 0.05, COMPENSATION),
                FIELD(_metricRmsThreshold, 0.2, COMPENSATION),
                FIELD(_epipolarWeight, 0.125, COMPENSATION),
                FIELD(_metricWeight, 0.3, COMPENSATION),
                FIELD(_bAllowFreeCalib, true, COMMON),
                FIELD(_bAllowTrajectoryChoice, true, COMMON),
                FIELD(_sTrajectoryFullPath, "trajectoryK8", COMMON)};
    }
};

template <>
struct Group<TipCalibSettings> {
    using Type = TipCalibSettings;
    static constexpr const char* name = "TipCalibSettings";
    static constexpr int version = 1;
    static const char* defaultText() { return "3000 4 6000 0.10000 0.50000"; }
    static std::vector<std::string> items()
    {
        return {"Settings",     "_posDetectionCount", "_dirDetectionCount",
                "_maxTryCount", "_posRmsThreshold",   "_posStDevThreshold"};
    }
    static std::vector<Field<Type>> fields()
    {
        return {FIELD(_posDetectionCount, 2500, COMMON), FIELD(_dirDetectionCount, 5, COMMON),
                FIELD(_maxTryCount, 5000, COMMON), FIELD(_posStDevThreshold, 0.2, COMPENSATION),
                FIELD(_posRmsThreshold, 0.75, COMPENSATION)};
    }
};

template <>
struct Group<RBEditSettings> {
    using Type = RBEditSettings;
    static constexpr const char* name = "RBEditSettings";
    static constexpr int version = 2;
    static const char* defaultText() { return "80 2.00000"; }
    static std::vector<std::string> items()
    {
        return {"Settings", "_probeDetectRadius", "_dConfusedTargetsThreshold"};
    }
    static std::vector<Field<Type>> fields()
    {
        return {FIELD(_probeDetectRadius, 95, COMMON),
                FIELD(_dConfusedTargetsThreshold, 2.5, COMMON)};
    }
};

template <>
struct Group<RFDetectorSettings> {
    using Type = RFDetectorSettings;
    static constexpr const char* name = "RFDetectorSettings";
    static constexpr int version = 1;
    static const char* defaultText() { return "50 75 0.25000"; }
    static std::vector<std::string> items()
    {
        return {"Settings", "_acqCount", "_acqCountToResign", "_csRmsThreshold"};
    }
    static std::vector<Field<Type>> fields()
    {
        return {FIELD(_acqCount, 60, HARDWARE), FIELD(_acqCountToResign, 90, HARDWARE),
                FIELD(_csRmsThreshold, 0.35, COMPENSATION)};
    }
};

template <>
struct Group<TargetsTrackingSettings> {
    using Type = TargetsTrackingSettings;
    static constexpr const char* name = "TargetsTrackingSettings";
    static constexpr int version = 3;
    static const char* defaultText() { return "0 0 0 1 20.00000 3 0 0 0"; }
    static std::vector<std::string> items()
    {
        return {"Settings",    "_bTimer", "_bLogAllTargets", "_bTrigExt",  "_dSearchRaduis",
                "_nPrecision", "_nTimer", "_bHasLifeTime",   "_nLifeTime", "_bFixedFile"};
    }
    static std::vector<Field<Type>> fields()
    {
        // Negative values must survive the text form.
        return {FIELD(_bTimer, true, COMMON),        FIELD(_bLogAllTargets, true, COMMON),
                FIELD(_bTrigExt, true, COMMON),      FIELD(_bHasLifeTime, false, COMMON),
                FIELD(_dSearchRaduis, 12.5, COMMON), FIELD(_nPrecision, 5, COMMON),
                FIELD(_nTimer, -1, COMMON),          FIELD(_nLifeTime, -20, COMMON),
                FIELD(_bFixedFile, true, COMMON)};
    }
};

template <>
struct Group<CameraProcessingSettings> {
    using Type = CameraProcessingSettings;
    static constexpr const char* name = "CameraProcessingSettings";
    static constexpr int version = 3;
    static const char* defaultText() { return "0 1 1 20 200 0 0 0 20 1 10000 1000 10 40 240 250"; }
    static std::vector<std::string> items()
    {
        return {"Settings",
                "_bRevertCameraY",
                "_bTemperatureUVComp",
                "_bAdaptativeShutter",
                "_nShutterTimeBase",
                "_nMeanGreyLevel",
                "_bEccentricityComp",
                "_bRetroComp",
                "_bMaskThicknessComp",
                "_nSlidingTemperatureValue",
                "_nTemperatureDelay",
                "_nTemperatureAnalysisPeriod",
                "_nTemperatureWorkingPeriod",
                "_nSTBMin",
                "_nSTBMax",
                "_nDefaultExposureTime",
                "_nDefaultExposureMax"};
    }
    static std::vector<Field<Type>> fields()
    {
        return {FIELD(_bRevertCameraY, true, HARDWARE),
                FIELD(_bTemperatureUVComp, false, HARDWARE),
                FIELD(_nSlidingTemperatureValue, 21, COMMON),
                FIELD(_nTemperatureDelay, 1100, COMMON),
                FIELD(_nTemperatureAnalysisPeriod, 11, COMMON),
                FIELD(_nTemperatureWorkingPeriod, 41, COMMON),
                FIELD(_bAdaptativeShutter, false, HARDWARE),
                FIELD(_nMeanGreyLevel, 180, COMMON),
                FIELD(_nShutterTimeBase, 25, COMMON),
                FIELD(_bEccentricityComp, true, COMMON),
                FIELD(_bRetroComp, true, COMMON),
                FIELD(_bMaskThicknessComp, true, COMMON),
                FIELD(_nSTBMin, 2, COMMON),
                FIELD(_nSTBMax, 9000, COMMON),
                FIELD(_nDefaultExposureTime, 230, HARDWARE),
                FIELD(_nDefaultExposureMax, 260, HARDWARE)};
    }
};

template <>
struct Group<OCAutoLightSettings> {
    using Type = OCAutoLightSettings;
    static constexpr const char* name = "OCAutoLightSettings";
    static constexpr int version = 2;
    static const char* defaultText()
    {
        return "2001 0 1 2 3 6 7 4 5 8 12 9 10 11 192.168.0.10; Printer;";
    }
    static std::vector<std::string> items()
    {
        return {"Settings", "_nCommPort", "_sServerAddress", "_itemPort", "_sPrinterName"};
    }
    static std::vector<Field<Type>> fields()
    {
        return {FIELD(_nCommPort, 2002, COMMON),
                FIELD(_sServerAddress, "192.168.1.20", COMMON),
                {"_itemPort", [](Type& s) { s._itemPort[5] = 40; }, COMMON},
                FIELD(_sPrinterName, "Hall printer", COMMON)};
    }
};

template <>
struct Group<Detector2DSettings> {
    using Type = Detector2DSettings;
    static constexpr const char* name = "Detector2DSettings";
    static constexpr int version = 3;
    static const char* defaultText() { return "30.00000 300 5 0.40000 0.40000 1 50 1 0.20000 1 1"; }
    static std::vector<std::string> items()
    {
        return {"Settings",       "_binaryThreshold", "_maxBlobArea",      "_minBlobArea",
                "_BWRatio",       "_AspectRatio",     "_binLabelEncoding", "_maxBlobCount",
                "_useGaussModel", "_eGaussModelType", "_pairingThreshold", "_bCorrectResiduals"};
    }
    static std::vector<Field<Type>> fields()
    {
        return {
            FIELD(_binaryThreshold, 35.5, COMMON),   FIELD(_maxBlobArea, 350, COMMON),
            FIELD(_minBlobArea, 6, COMMON),          FIELD(_BWRatio, 0.45, COMMON),
            FIELD(_AspectRatio, 0.55, COMMON),       FIELD(_binLabelEncoding, -1, NO_CATEGORY),
            FIELD(_maxBlobCount, 60, COMMON),        FIELD(_useGaussModel, false, COMMON),
            FIELD(_eGaussModelType, 2, COMMON),      FIELD(_pairingThreshold, 0.3, COMPENSATION),
            FIELD(_bCorrectResiduals, false, COMMON)};
    }
};

template <>
struct Group<Detector3DSettings> {
    using Type = Detector3DSettings;
    static constexpr const char* name = "Detector3DSettings";
    static constexpr int version = 3;
    static const char* defaultText() { return "80.00000 0.50000 0.50000 900 3300 1"; }
    static std::vector<std::string> items()
    {
        return {"Settings",
                "_probeAngleThreshold",
                "_parallaxThreshold",
                "_IdentifyDistanceThreshold",
                "_nearClippingPlane",
                "_farClippingPlane",
                "_bConstrainToClipPlanes"};
    }
    static std::vector<Field<Type>> fields()
    {
        return {FIELD(_probeAngleThreshold, 70.0, COMMON),
                FIELD(_parallaxThreshold, 0.6, COMPENSATION),
                FIELD(_IdentifyDistanceThreshold, 0.7, COMPENSATION),
                FIELD(_nearClippingPlane, 800, HARDWARE),
                FIELD(_farClippingPlane, 3500, HARDWARE),
                FIELD(_bConstrainToClipPlanes, false, HARDWARE)};
    }
};

template <>
struct Group<ProbeDetectorSettings> {
    using Type = ProbeDetectorSettings;
    static constexpr const char* name = "ProbeDetectorSettings";
    static constexpr int version = 4;
    static const char* defaultText() { return "16 20 0.25000 511 180 30 7 None;0.05000 0.10000 0.25000 0.25000"; }
    static std::vector<std::string> items()
    {
        return {"Settings",
                "_oneShotAcqCount",
                "_oneShotAcqCountToResign",
                "_probeRmsThreshold",
                "_mandatoryTargetMask",
                "_nTargetFixedAngle",
                "_nProbeViewAngleThreshold",
                "_rbFileName",
                "_nLaserLogicalId",
                "_oneShotStaticRmsLimit",
                "_oneShotDynamicRmsLimit",
                "_oneShotStaticOutlierLimit",
                "_oneShotDynamicOutlierLimit"};
    }
    static std::vector<Field<Type>> fields()
    {
        return {FIELD(_oneShotAcqCount, 12, HARDWARE),
                FIELD(_oneShotAcqCountToResign, 24, HARDWARE),
                FIELD(_probeRmsThreshold, 0.3, COMPENSATION),
                FIELD(_mandatoryTargetMask, 255, COMMON),
                FIELD(_nTargetFixedAngle, 170, COMMON),
                FIELD(_nProbeViewAngleThreshold, 35, COMMON),
                FIELD(_nLaserLogicalId, 3, COMMON),
                FIELD(_rbFileName, "probe body.rb", COMMON),
                FIELD(_oneShotStaticRmsLimit, 0.07, COMMON),
                FIELD(_oneShotDynamicRmsLimit, 0.15, COMMON),
                FIELD(_oneShotStaticOutlierLimit, 0.3, COMMON),
                FIELD(_oneShotDynamicOutlierLimit, 0.4, COMMON)};
    }
};

template <>
struct Group<OmbrelMonitorSettings> {
    using Type = OmbrelMonitorSettings;
    static constexpr const char* name = "OmbrelMonitorSettings";
    static constexpr int version = 3;
    static const char* defaultText() { return "5 60 10 0 70 10 3 0 22.00000 17.00000"; }
    static std::vector<std::string> items()
    {
        return {"Settings",
                "_maxStereoCalibLife",
                "_tempAnalysisPeriod",
                "_calibToRefTempDiff",
                "_minTemperature",
                "_maxTemperature",
                "_referenceTemperatureRange",
                "_imageCompressionMode",
                "_bAllowWarmingMeasure",
                "_fTemperatureHighGradientThreshold",
                "_fTemperatureLowGradientThreshold"};
    }
    static std::vector<Field<Type>> fields()
    {
        // A negative temperature must survive the text form.
        return {FIELD(_maxStereoCalibLife, 6, COMMON),
                FIELD(_tempAnalysisPeriod, 50, COMMON),
                FIELD(_fTemperatureHighGradientThreshold, 23.5, COMMON),
                FIELD(_fTemperatureLowGradientThreshold, 16.25, COMMON),
                FIELD(_calibToRefTempDiff, 12, COMMON),
                FIELD(_minTemperature, -20, COMMON),
                FIELD(_maxTemperature, 65, COMMON),
                FIELD(_referenceTemperatureRange, 8, COMPENSATION),
                FIELD(_imageCompressionMode, 2, COMMON),
                FIELD(_bAllowWarmingMeasure, true, COMPENSATION)};
    }
};

template <>
struct Group<FonctionalitySettings> {
    using Type = FonctionalitySettings;
    static constexpr const char* name = "FonctionalitySettings";
    static constexpr int version = 5;
    static const char* defaultText() { return "0 0 0 0 0"; }
    static std::vector<std::string> items()
    {
        return {"Settings",         "_bTargetsPositions", "_bTargetsTracking",
                "_bPartAlignement", "_bLiteOsp",          "_bOmbrelControl"};
    }
    static std::vector<Field<Type>> fields()
    {
        return {FIELD(_bTargetsPositions, true, COMMON), FIELD(_bTargetsTracking, true, COMMON),
                FIELD(_bPartAlignement, true, COMMON), FIELD(_bOmbrelControl, true, COMMON),
                FIELD(_bLiteOsp, true, COMMON)};
    }
};

template <>
struct Group<OmbrelControlSettings> {
    using Type = OmbrelControlSettings;
    static constexpr const char* name = "OmbrelControlSettings";
    static constexpr int version = 1;
    static const char* defaultText() { return "15 20 ; ; ; 20.00000 80 ;"; }
    static std::vector<std::string> items()
    {
        return {"Settings",          "_nDetectionCount",  "_maxTryCount",
                "_sInputPath",       "_sOutputPath",      "_sLastPartIdPath",
                "_fRadiusThreshold", "_nLimitPercentage", "_sClientName"};
    }
    static std::vector<Field<Type>> fields()
    {
        return {FIELD(_nDetectionCount, 16, COMMON),
                FIELD(_maxTryCount, 25, COMMON),
                FIELD(_sInputPath, "C:/in dir/parts", COMMON),
                FIELD(_sOutputPath, "out", COMMON),
                FIELD(_fRadiusThreshold, 18.5, COMMON),
                FIELD(_nLimitPercentage, 75, COMMON),
                FIELD(_sLastPartIdPath, "data/AutoMeasureCount.txt", COMMON),
                FIELD(_sClientName, "client one", COMMON)};
    }
};

template <>
struct Group<ImagePreviewSettings> {
    using Type = ImagePreviewSettings;
    static constexpr const char* name = "ImagePreviewSettings";
    static constexpr int version = 1;
    static const char* defaultText() { return "150 10"; }
    static std::vector<std::string> items()
    {
        return {"Settings", "_nGreyLevelMean", "_nGreyLevelTolerance"};
    }
    static std::vector<Field<Type>> fields()
    {
        return {FIELD(_nGreyLevelMean, 140, COMMON), FIELD(_nGreyLevelTolerance, -5, COMMON)};
    }
};

#undef FIELD

const ArchiveType s_archiveTypes[] = {TEXT_ARCHIVE, BINARY_ARCHIVE, XML_ARCHIVE};

// One group, seen through the Settings interface.
struct FieldCase {
    const char* name;
    std::function<void(Settings&)> change;
    Category category;
};

struct GroupCase {
    std::string name;
    int version;
    std::string defaultText;
    std::vector<std::string> items;
    std::function<std::unique_ptr<Settings>()> make;
    std::function<std::unique_ptr<Settings>(const Settings&)> clone;
    std::vector<FieldCase> fields;

    std::unique_ptr<Settings> changedIn(const FieldCase& field) const
    {
        auto s = make();
        field.change(*s);
        return s;
    }
    std::unique_ptr<Settings> allChanged() const
    {
        auto s = make();
        for (const auto& f : fields) f.change(*s);
        return s;
    }
};

void PrintTo(const GroupCase& c, std::ostream* os)
{
    *os << c.name;
}

template <class T>
GroupCase groupCase()
{
    using G = Group<T>;
    GroupCase c{G::name,
                G::version,
                G::defaultText(),
                G::items(),
                [] { return std::unique_ptr<Settings>(new T); },
                [](const Settings& s) {
                    return std::unique_ptr<Settings>(new T(dynamic_cast<const T&>(s)));
                },
                {}};
    for (const Field<T>& f : G::fields())
        c.fields.push_back({f.name,
                            [change = f.change](Settings& s) { change(dynamic_cast<T&>(s)); },
                            f.category});
    return c;
}

std::vector<GroupCase> allGroups()
{
    return {groupCase<OisSettings>(),
            groupCase<UserSettings>(),
            groupCase<LangSettings>(),
            groupCase<LogSettings>(),
            groupCase<LogWorkSettings>(),
            groupCase<SurveySettings>(),
            groupCase<StereoCalibSettings>(),
            groupCase<TipCalibSettings>(),
            groupCase<RBEditSettings>(),
            groupCase<RFDetectorSettings>(),
            groupCase<TargetsTrackingSettings>(),
            groupCase<CameraProcessingSettings>(),
            groupCase<OCAutoLightSettings>(),
            groupCase<Detector2DSettings>(),
            groupCase<Detector3DSettings>(),
            groupCase<ProbeDetectorSettings>(),
            groupCase<OmbrelMonitorSettings>(),
            groupCase<FonctionalitySettings>(),
            groupCase<OmbrelControlSettings>(),
            groupCase<ImagePreviewSettings>()};
}

class Groups : public ::testing::TestWithParam<GroupCase> {
protected:
    void SetUp() override { UserSettings::setDefaultAccessCode(""); }
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(All, Groups, ::testing::ValuesIn(allGroups()),
                         [](const ::testing::TestParamInfo<GroupCase>& info) {
                             return info.param.name;
                         });

TEST_P(Groups, DefaultTextIsExactAndReadsBack)
{
    const GroupCase& g = GetParam();
    const auto def = g.make();
    EXPECT_EQ(def->toString(), g.defaultText);

    const auto changed = g.allChanged();
    ASSERT_TRUE(*changed != *def);
    changed->fromString(g.defaultText);
    EXPECT_FALSE(*changed != *def) << changed->toString();
}

TEST_P(Groups, TextFollowedByAnythingIsRefused)
{
    const GroupCase& g = GetParam();
    for (const char* tail : {" ", "\n", "\r\n", "x"}) {
        const auto s = g.make();
        const std::string text = g.defaultText + tail;
        if (auto* user = dynamic_cast<UserSettings*>(s.get())) {
            // Logged, not thrown; the codes stay.
            user->setUserLevel(2, "kept");
            user->fromString(text);
            EXPECT_EQ(user->getUserLevel(2), "kept");
        } else {
            EXPECT_EQ(errorMessage([&] { s->fromString(text); }),
                      "Input string for " + g.name + " not recognized " + text);
        }
    }
}

TEST_P(Groups, BlanksBeforeTheFirstItemAreAccepted)
{
    const GroupCase& g = GetParam();
    const auto s = g.allChanged();
    s->fromString(" \t\r\n" + g.defaultText);
    EXPECT_FALSE(*s != *g.make());
}

TEST_P(Groups, ArchiveNamesItemsInOrderWithKeyAndVersion)
{
    const GroupCase& g = GetParam();
    const auto def = g.make();
    const std::string xml = saved(XML_ARCHIVE, def.get());
    EXPECT_EQ(itemsOneTabDeep(xml), g.items) << xml;
    EXPECT_EQ(attribute(xml, "pSettings", "class_name"), g.name);
    EXPECT_EQ(attribute(xml, "pSettings", "version"), std::to_string(g.version));
    EXPECT_EQ(attribute(xml, "pSettings", "tracking_level"), "1");
    // The base object: class version 0, no items of its own.
    EXPECT_NE(xml.find("<Settings class_id=\"0\" tracking_level=\"1\" version=\"0\" "
                       "object_id=\"_1\"></Settings>"),
              std::string::npos);
}

TEST_P(Groups, AllFieldsChangedRoundTripInEveryArchive)
{
    const GroupCase& g = GetParam();
    const auto changed = g.allChanged();
    for (ArchiveType type : s_archiveTypes) {
        std::unique_ptr<Settings> back(loaded(type, saved(type, changed.get())));
        ASSERT_NE(back, nullptr);
        ASSERT_EQ(typeid(*back), typeid(*changed));
        EXPECT_FALSE(*back != *changed) << "archive " << type;
        EXPECT_EQ(back->toString(), changed->toString()) << "archive " << type;
    }
}

TEST_P(Groups, EachFieldHasItsCategoryTextAndArchive)
{
    const GroupCase& g = GetParam();
    const auto def = g.make();
    for (const FieldCase& f : g.fields) {
        SCOPED_TRACE(f.name);
        const auto other = g.changedIn(f);
        ASSERT_TRUE(*other != *def);

        bool out[3] = {true, true, true};
        def->diffFrom(other.get(), out[0], out[1], out[2]);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(out[k], f.category == k) << "output " << k;

        for (int k = 0; k < 3; ++k) {
            const auto target = g.make();
            target->setFrom(other.get(), k == 0, k == 1, k == 2);
            EXPECT_EQ(*target != *def, f.category == k) << "flag " << k;
        }
        const auto assigned = g.make();
        *assigned = *other;
        EXPECT_FALSE(*assigned != *other);
        EXPECT_FALSE(*g.clone(*other) != *other);

        EXPECT_NE(other->toString(), def->toString());
        const auto fromText = g.make();
        fromText->fromString(other->toString());
        EXPECT_FALSE(*fromText != *other) << other->toString();

        for (ArchiveType type : s_archiveTypes) {
            std::unique_ptr<Settings> back(loaded(type, saved(type, other.get())));
            ASSERT_NE(back, nullptr);
            EXPECT_FALSE(*back != *other) << "archive " << type;
        }
    }
}

TEST_P(Groups, ObjectsOfAnotherClassAreNeitherCopiedNorEqual)
{
    const GroupCase& g = GetParam();
    const auto s = g.allChanged();
    const auto before = g.clone(*s);
    const std::unique_ptr<Settings> other(
        g.name == "SurveySettings" ? static_cast<Settings*>(new OisSettings) : new SurveySettings);
    const Settings plain;
    for (const Settings* o : {static_cast<const Settings*>(other.get()), &plain}) {
        EXPECT_TRUE(*s != *o);
        EXPECT_NE(errorMessage([&] { *s = *o; }), "");
        EXPECT_NE(errorMessage([&] { s->setFrom(o, true, true, true); }), "");
        bool common = false, hardware = false, compensation = false;
        s->diffFrom(o, common, hardware, compensation);
        EXPECT_TRUE(common);
    }
    EXPECT_FALSE(*s != *before);
}
