// Reading rules of the text forms: item syntaxes, widths, partial reads.
#include <gtest/gtest.h>

#include "settings/CameraProcessingSettings.h"
#include "settings/Detector2DSettings.h"
#include "settings/FonctionalitySettings.h"
#include "settings/LangSettings.h"
#include "settings/LogSettings.h"
#include "settings/LogWorkSettings.h"
#include "settings/OCAutoLightSettings.h"
#include "settings/OisSettings.h"
#include "settings/OmbrelControlSettings.h"
#include "settings/OmbrelMonitorSettings.h"
#include "settings/ProbeDetectorSettings.h"
#include "settings/StereoCalibSettings.h"
#include "settings/SurveySettings.h"
#include "settings/TargetsTrackingSettings.h"
#include "settings/TipCalibSettings.h"
#include "settings/tests/TestSupport.h"

using namespace prefstoretest;

namespace {

// Tells whether fromString accepted the text. Only Error counts as a refusal; another exception
// type escapes and fails the test. The object is passed by reference, so callers can check
// afterwards which fields a refused text has changed.
template <class T>
bool reads(T& s, const std::string& text)
{
    try {
        s.fromString(text);
        return true;
    } catch (const Error&) {
        return false;
    }
}

}  // namespace

TEST(TextForm, ConnectionSettings)
{
    struct Case {
        const char* text;
        bool recognized;
    };
    // Unsigned items refuse any sign, even a plus, and the largest value accepted is 4294967295,
    // one below 2 to the power 32. Blanks between items are free, but nothing may follow the last
    // one.
    const Case cases[] = {
        {"EN;1 8001 127.0.0.1;0 1 1", true},       // no blank after ";"
        {"EN; 1 8001 127.0.0.1; 0 1 1 ", false},   // trailing blank
        {"EN; 1 8001 127.0.0.1; 0 1 1\n", false},  // line end
        {"EN; -1 8001 127.0.0.1; 0 1 1", false},   // sign
        {"EN; 1 8001 127.0.0.1; 0 +1 1", false},   // sign
        {"EN; 4294967296 8001 x; 0 1 1", false},   // above 32 bits
        {"EN; 4294967295 8001 x; 0 1 1", true},
        {"EN; 1 8001 127.0.0;1; 0 1 1", false},  // ";" in the address
        {"; 1 8001 ; 0 1 1", true},              // empty texts
    };
    for (const Case& c : cases) {
        OisSettings s;
        EXPECT_EQ(reads(s, c.text), c.recognized) << c.text;
    }

    OisSettings s;
    // Blanks around a text item are dropped and those inside it stay. The sensor id keeps 300 -
    // 256 = 44, and the flags take 2 and 7 as true.
    s.fromString("  FR ; 2 9000  my host ; 300 2 7");
    EXPECT_EQ(s._sLanguage, "FR");
    EXPECT_EQ(s._sServerAddress, "my host");
    EXPECT_EQ(s._nSerialPort, 2u);
    EXPECT_EQ(s._nSensorId, 44);  // low eight bits of 300
    EXPECT_TRUE(s._bLaunchServer);
    EXPECT_TRUE(s._allowTipSelect);

    // Items are stored as they are read: DE and 5 arrive before x stops the reading, so the next
    // field, _nCommPort, still has its default 8001.
    OisSettings partial;
    EXPECT_FALSE(reads(partial, "DE; 5 x"));
    EXPECT_EQ(partial._sLanguage, "DE");
    EXPECT_EQ(partial._nSerialPort, 5u);
    EXPECT_EQ(partial._nCommPort, 8001u);
}

TEST(TextForm, SixteenBitItemsWrapAndFlagsReadAnyNumber)
{
    StereoCalibSettings stereo;
    // 70000 does not fit in 16 bits, and 70000 - 65536 leaves 4464.
    stereo.fromString("2 70000 1 1 ;0 0 0 0 0 0 t;");
    EXPECT_EQ(stereo._xySbDetectionCount, 4464);
    EXPECT_TRUE(stereo._estimateOpticalCenters);
    EXPECT_FALSE(reads(stereo, "1 -1 1 1 ;0 0 0 0 0 0 t;"));
    EXPECT_FALSE(reads(stereo, "-1 1 1 1 ;0 0 0 0 0 0 t;"));
    // The text item ends at the first semicolon, so b stands where a number is expected.
    EXPECT_FALSE(reads(stereo, "1 1 1 1 a;b;0 0 0 0 0 0 t;"));

    TipCalibSettings tip;
    // 65536 wraps to exactly 0. Real items accept an exponent, a plus sign and a missing leading
    // digit.
    tip.fromString("65536 4 6000 1e-1 +.5");
    EXPECT_EQ(tip._posDetectionCount, 0);
    EXPECT_EQ(tip._posRmsThreshold, 0.5);

    ProbeDetectorSettings probe;
    // 65566 - 65536 gives the angle 30. The outer blanks of the file name go, the double blank
    // inside it stays.
    probe.fromString("16 20 0.25 511 180 65566 7  my  body ;");
    EXPECT_EQ(probe._nProbeViewAngleThreshold, 30);
    EXPECT_EQ(probe._rbFileName, "my  body");
    probe.fromString("16 20 0.25 511 180 30 7 ;");
    EXPECT_EQ(probe._rbFileName, "");

    // The one-shot limits follow the file name; a form without them reads
    // their defaults, a malformed one is refused and changes nothing.
    probe.fromString("16 20 0.25 511 180 30 7 body;0.5 1 0.125 0.375");
    EXPECT_EQ(probe._oneShotStaticRmsLimit, 0.5);
    EXPECT_EQ(probe._oneShotDynamicRmsLimit, 1.0);
    EXPECT_EQ(probe._oneShotStaticOutlierLimit, 0.125);
    EXPECT_EQ(probe._oneShotDynamicOutlierLimit, 0.375);
    // Both refused texts start with 12 where the object holds 16, so a first item stored too early
    // would show in _oneShotAcqCount.
    EXPECT_FALSE(reads(probe, "12 20 0.25 511 180 30 7 body;0.5 1 x 0.375"));
    EXPECT_FALSE(reads(probe, "12 20 0.25 511 180 30 7 body;0.5 1 0.125"));
    EXPECT_EQ(probe._oneShotAcqCount, 16u);
    EXPECT_EQ(probe._oneShotStaticOutlierLimit, 0.125);
    // The object still holds 0.5, 1, 0.125 and 0.375 from before, so the defaults must overwrite
    // them and not merely be left in place.
    probe.fromString("16 20 0.25 511 180 30 7 body;");
    EXPECT_EQ(probe._oneShotStaticRmsLimit, 0.05);
    EXPECT_EQ(probe._oneShotDynamicRmsLimit, 0.10);
    EXPECT_EQ(probe._oneShotStaticOutlierLimit, 0.25);
    EXPECT_EQ(probe._oneShotDynamicOutlierLimit, 0.25);
}

TEST(TextForm, ItemSyntaxesOfCameraProcessingAndDetector)
{
    const std::string tail = " 20 200 0 0 0 20 1 10000 1000 10 40 240 250";
    CameraProcessingSettings cam;
    // The second item is parsed as a real number, and 0.5 counts as true because it is not zero.
    // The first item refuses the same 0.5.
    EXPECT_TRUE(reads(cam, "0 0.5 1" + tail));  // real read as a flag
    EXPECT_TRUE(cam._bTemperatureUVComp);
    EXPECT_FALSE(reads(cam, "0.5 1 1" + tail));  // not for the first item
    // The minus sign is accepted for this flag, and 65537 wraps to 1 in _nSTBMin.
    cam.fromString("0 1 1 20 200 0 0 -1 20 65537 10000 1000 10 40 240 250");
    EXPECT_TRUE(cam._bMaskThicknessComp);  // signed read as a flag
    EXPECT_EQ(cam._nSTBMin, 1);

    Detector2DSettings d2;
    d2.fromString("30 300 5 0.4 0.4 -1 50 2 0.2 1 1");
    EXPECT_EQ(d2._binLabelEncoding, -1);
    EXPECT_TRUE(d2._useGaussModel);
    // Unlike the label encoding, which takes -1, these two items refuse a sign, the second one at
    // the place where 2 was accepted above.
    EXPECT_FALSE(reads(d2, "30 -300 5 0.4 0.4 1 50 1 0.2 1 1"));
    EXPECT_FALSE(reads(d2, "30 300 5 0.4 0.4 1 50 -1 0.2 1 1"));
}

TEST(TextForm, SignedFieldsSurviveTheirOwnText)
{
    TargetsTrackingSettings track;
    track._nTimer = -1;
    track._nLifeTime = -7;
    // The real item is written with five decimals, the negative integers with their sign, and
    // fromString must read both back.
    EXPECT_EQ(track.toString(), "0 0 0 1 20.00000 3 -1 -7 0");
    TargetsTrackingSettings back;
    back.fromString(track.toString());
    EXPECT_EQ(back._nTimer, -1);
    EXPECT_EQ(back._nLifeTime, -7);
    back.fromString("5 0 0 1 20 3 4294967295 0 0");  // unsigned form: the bit pattern
    EXPECT_EQ(back._nTimer, -1);
    EXPECT_TRUE(back._bTimer);
    // One below the smallest signed 32-bit value, so it is refused rather than wrapped.
    EXPECT_FALSE(reads(back, "0 0 0 1 20 3 -2147483649 0 0"));

    OmbrelMonitorSettings monitor;
    monitor._minTemperature = -25;
    monitor.fromString(monitor.toString());
    EXPECT_EQ(monitor._minTemperature, -25);
    // The flag is read from 2 but written as 1, so the text changes on the way through although
    // the meaning does not.
    monitor.fromString("5 60 10 0 70 10 3 2 22 17");
    EXPECT_TRUE(monitor._bAllowWarmingMeasure);
    EXPECT_EQ(monitor.toString(), "5 60 10 0 70 10 3 1 22.00000 17.00000");
    EXPECT_FALSE(reads(monitor, "5 60 10 0 70 10 3 0 22.00000"));
}

TEST(TextForm, WorkLogSelectionsChangeOnlyWithAWholeText)
{
    LogWorkSettings s;
    s.fromString("1 2 3 0 0 0 5");
    EXPECT_EQ(s.toString(), "1 2 3 0 0 0 5");
    LogWorkSettings t;
    // One number short, then one item too many: either way the object must still equal a default
    // one.
    EXPECT_FALSE(reads(t, "1 2 3 0 0 0"));
    EXPECT_FALSE(t != LogWorkSettings());
    EXPECT_FALSE(reads(t, "1 2 3 0 0 0 5 x"));
    EXPECT_EQ(t._sbcCalibData, LogWorkSettings::OUT_NONE);
    EXPECT_EQ(t._detectStatusLevel, 5u);

    SurveySettings survey;
    survey.fromString("10 5 30 1");
    EXPECT_TRUE(survey._bDiagnosticMode);
    EXPECT_FALSE(reads(survey, "10 5 30"));
}

TEST(TextForm, TextItemsKeepInnerBlanksAndCannotHoldTheTerminator)
{
    OmbrelControlSettings am;
    am._sInputPath = "  two words  ";
    // The outer blanks are written but dropped on reading, so a path with blanks at its ends does
    // not come back identical.
    OmbrelControlSettings back;
    back.fromString(am.toString());
    EXPECT_EQ(back._sInputPath, "two words");
    // The semicolon ends the item early, so the text that toString writes is refused by
    // fromString.
    am._sClientName = "a;b";
    EXPECT_FALSE(reads(back, am.toString()));

    LangSettings lang;
    lang._sDataPath = "/data;x";
    LangSettings langBack;
    EXPECT_FALSE(reads(langBack, lang.toString()));

    FonctionalitySettings func;
    // Any non-zero number sets a flag; 7 comes back as 1.
    func.fromString("0 0 7 0 0");
    EXPECT_TRUE(func._bPartAlignement);
    EXPECT_EQ(func.toString(), "0 0 1 0 0");
}

TEST(TextForm, LogModulesAreReplacedByAWholeText)
{
    LogSettings s;
    // The text is a run of name and level pairs, each part closed by a semicolon, and it replaces
    // the whole default list.
    s.fromString("A;2;B;6;");
    ASSERT_EQ(s.moduleCount(), 2u);
    EXPECT_EQ(s.moduleName(1), "B");
    EXPECT_EQ(s.level(OAData::MOD_SIGHTKIT), 6);
    EXPECT_EQ(s.toString(), "A;2;B;6;");
    s.fromString(" my module ; 4 ;");
    EXPECT_EQ(s.moduleName(0), "my module");

    // In order: no closing semicolon, no text at all, an empty level, a stray blank after a full
    // pair, and a negative level. Each starts from a new object, whose 12 default modules must
    // remain, and the message repeats the refused text.
    for (const char* bad : {"A;2;B;6", "", "A;2;B;;", "A;2; ", "A;-2;"}) {
        LogSettings t;
        EXPECT_EQ(errorMessage([&] { t.fromString(bad); }),
                  std::string("Input string for LogSettings not recognized ") + bad);
        EXPECT_EQ(t.moduleCount(), 12u) << bad;
        EXPECT_FALSE(t != LogSettings()) << bad;
    }
}

TEST(TextForm, AutoLightPortsChangeOnlyWithAWholeText)
{
    OCAutoLightSettings s;
    const std::vector<std::uint32_t> before = s._itemPort;
    // Only the semicolon after the printer name is missing. By then _nCommPort has already taken
    // 2002, but the port list is replaced only once the whole text is accepted.
    EXPECT_FALSE(reads(s, "2002 9 9 9 9 9 9 9 9 9 9 9 9 9 host; printer"));
    EXPECT_EQ(s._itemPort, before);
    EXPECT_EQ(s._nCommPort, 2002u);
    // The 13 ports count down from 12 to 0, so a shifted or reversed list would show at either
    // end.
    s.fromString("2003 12 11 10 9 8 7 6 5 4 3 2 1 0 host; printer;");
    EXPECT_EQ(s._itemPort[0], 12u);
    EXPECT_EQ(s._itemPort[12], 0u);
    EXPECT_EQ(s._sPrinterName, "printer");
}

TEST(TextForm, FieldsReadBeforeAFailureKeepTheirValues)
{
    TipCalibSettings tip;
    // The third item fails, so _maxTryCount keeps its default 6000 while the two counts before it
    // have already changed.
    EXPECT_FALSE(reads(tip, "1 2 x 0.1 0.5"));
    EXPECT_EQ(tip._posDetectionCount, 1);
    EXPECT_EQ(tip._dirDetectionCount, 2);
    EXPECT_EQ(tip._maxTryCount, 6000);
}
