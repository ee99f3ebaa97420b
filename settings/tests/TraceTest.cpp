// Trace lines of the groups that write them.
#include <gtest/gtest.h>
#include <log4cplus/loglevel.h>

#include <memory>

#include "settings/FonctionalitySettings.h"
#include "settings/ImagePreviewSettings.h"
#include "settings/RBEditSettings.h"
#include "settings/TargetsTrackingSettings.h"
#include "settings/tests/TestSupport.h"

using namespace prefstoretest;

namespace {

// Takes a T through construction, reading, comparing, copying, writing, and an XML save and load,
// and returns the trace messages of it all. The capture opens before the first object exists, and
// the inner block destroys all objects before the messages are fetched, so constructor and
// destructor lines are both included.
template <class T>
std::vector<std::string> traceOf(const std::string& text)
{
    LogCapture log;
    {
        T s;
        T other;
        s.fromString(text);
        (void)(static_cast<const Settings&>(s) != other);
        // Assigns through the base reference, as the line above compares through it; the copy
        // lines of the derived groups are expected from this step.
        static_cast<Settings&>(other) = s;
        (void)s.toString();
        std::unique_ptr<Settings> back(loaded(XML_ARCHIVE, saved(XML_ARCHIVE, &s)));
    }
    return log.messages(log4cplus::TRACE_LOG_LEVEL);
}

// Compares whole lines, so a change in spacing or punctuation in a trace message counts as
// missing.
bool has(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

}  // namespace

TEST(Trace, LinesOfTheTracingGroups)
{
    // The values differ from the defaults, hence res = 1 in the differs line. The fromString line
    // shows 2.5, while the toString line shows the written form 2.50000.
    const auto rb = traceOf<RBEditSettings>("81 2.5");
    for (const char* line :
         {"RBEditSettings::RBEditSettings begin", "TRBEditSettings::RBEditSettings end",
          "RBEditSettings::fromString begin (str = 81 2.5)",
          "RBEditSettings::fromString end ( _probeDetectRadius = 81 / _dConfusedTargetsThreshold = "
          "2.5)",
          "RBEditSettings::differs end (res = 1)", "RBEditSettings::copy begin",
          "RBEditSettings::toString end (strRet = '81 2.50000'"})
        EXPECT_TRUE(has(rb, line)) << line;

    // The destructor line can be found only because traceOf lets its objects die first. The save
    // and load lines carry the class version, so raising that version means changing them here.
    const auto tt = traceOf<TargetsTrackingSettings>("1 0 0 1 20 3 -1 0 1");
    for (const char* line :
         {"TargetsTrackingSettings::~TargetsTrackingSettings end",
          "TargetsTrackingSettings::fromString end (_bTimer = 1 / _bLogAllTargets = 0 / _bTrigExt "
          "= "
          "0 / _bHasLifeTime = 1 / _dSearchRaduis = 20 / _nPrecision = 3 / _nTimer = -1 / "
          "_nLifeTime = 0 / _bFixedFile = 1)",
          "TargetsTrackingSettings::toString end (strRet = 1 0 0 1 20.00000 3 -1 0 1)",
          "TargetsTrackingSettings::save begin (version =3)", "TargetsTrackingSettings::save end",
          "TargetsTrackingSettings::load begin (version =3)"})
        EXPECT_TRUE(has(tt, line)) << line;

    const auto func = traceOf<FonctionalitySettings>("1 0 1 0 0");
    for (const char* line :
         {"FonctionalitySettings::fromString end (_bTargetsPositions = 1_bTargetsTracking = 0)",
          "FonctionalitySettings::load start (version =5)", "FonctionalitySettings::load end",
          "FonctionalitySettings::differs end (res = 1)"})
        EXPECT_TRUE(has(func, line)) << line;

    const auto preview = traceOf<ImagePreviewSettings>("140 5");
    for (const char* line :
         {"ImagePreviewSettings::fromString end (_nGreyLevelMean = 140 / _nGreyLevelTolerance = 5)",
          "ImagePreviewSettings::save begin (version =1)", "ImagePreviewSettings::copy end"})
        EXPECT_TRUE(has(preview, line)) << line;
}

TEST(Trace, RefusedTextWritesNoEndLine)
{
    LogCapture log;
    ImagePreviewSettings s;
    // The text form has two numbers and this text gives one, so reading starts but cannot finish.
    EXPECT_ANY_THROW(s.fromString("150"));
    // Searches for a part of the line, because the values that would follow it do not matter here.
    for (const auto& line : log.messages(log4cplus::TRACE_LOG_LEVEL))
        EXPECT_EQ(line.find("fromString end"), std::string::npos);
}
