// Archives of older class versions: the items of newer versions keep the
// values of a new object.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "settings/Settings.h"
#include "settings/tests/TestSupport.h"

using namespace prefstoretest;

namespace {

// Takes ownership of the raw pointer that loaded returns, so an object that a test drops is freed.
// A load that throws passes its exception on to the test.
std::unique_ptr<Settings> loadFixture(const std::string& name, ArchiveType type = XML_ARCHIVE)
{
    return std::unique_ptr<Settings>(loaded(type, readFile(dataPath(name))));
}

}  // namespace

TEST(OldVersions, LoadWithTheNewerItemsAtTheirDefaults)
{
    struct Case {
        const char* file;
        const char* text;  // of the loaded object
    };
    // The expected text covers the whole object, read and defaulted items alike. Changing the
    // default of an item that an old archive lacks therefore changes the expected text of its row
    // too.
    const Case cases[] = {
        {"OisSettings_v1.xml", "FR; 4 8002 10.1.1.1; 9 0 1"},
        {"LogWorkSettings_v1.xml", "1 1 1 2 2 2 3"},
        {"SurveySettings_v1.xml", "20 6 40 0"},
        {"StereoCalibSettings_v1.xml",
         "0 1000 1100 9000 SB12;0.05000 0.20000 0.03000 0.40000 0 0 trajectoryK7;"},
        {"StereoCalibSettings_v1_mismatch.xml",
         "0 1000 1100 9000 ;0.05000 0.20000 0.03000 0.40000 0 0 trajectoryK7;"},
        {"StereoCalibSettings_v2.xml",
         "0 1000 1100 9000 SB14;0.05000 0.20000 0.03000 0.40000 0 0 trajectoryK7;"},
        {"RBEditSettings_v1.xml", "90 2.00000"},
        {"TargetsTrackingSettings_v1.xml", "1 1 1 1 12.50000 4 -1 0 0"},
        {"TargetsTrackingSettings_v2.xml", "1 1 1 0 12.50000 4 -1 7 0"},
        {"CameraProcessingSettings_v1.xml", "1 0 0 25 180 1 1 1 21 2 9000 1000 10 40 240 250"},
        {"CameraProcessingSettings_v2.xml", "1 0 0 25 180 1 1 1 21 2 9000 1100 11 41 240 250"},
        {"OCAutoLightSettings_v1.xml", "2002 12 11 10 9 8 7 6 5 4 3 2 1 0 10.0.0.9; Printer;"},
        {"Detector2DSettings_v1.xml", "31.50000 301 5 0.40000 0.40000 0 50 1 0.30000 1 1"},
        {"Detector2DSettings_v2.xml", "31.50000 301 5 0.40000 0.40000 0 50 1 0.30000 0 1"},
        {"Detector3DSettings_v1.xml", "70.00000 0.60000 0.70000 800 3500 1"},
        {"ProbeDetectorSettings_v1.xml",
         "12 24 0.30000 255 180 30 7 body.rb;0.05000 0.10000 0.25000 0.25000"},
        {"ProbeDetectorSettings_v3.xml",
         "12 24 0.30000 255 170 35 3 body.rb;0.05000 0.10000 0.25000 0.25000"},
        {"OmbrelMonitorSettings_v1.xml", "6 50 12 -20 65 8 2 0 22.00000 17.00000"},
        {"OmbrelMonitorSettings_v2.xml", "6 50 12 -20 65 8 2 1 22.00000 17.00000"},
        {"FonctionalitySettings_v1.xml", "1 0 0 0 0"},
        {"FonctionalitySettings_v4.xml", "1 1 1 1 0"},
    };
    for (const Case& c : cases) {
        const auto s = loadFixture(c.file);
        // The assertion stops the test before a null object is used, and the rows after it are
        // then not tried. A wrong text is merely recorded, and the loop goes on.
        ASSERT_NE(s, nullptr) << c.file;
        EXPECT_EQ(s->toString(), c.text) << c.file;
    }
    // The text archive has to give the same result as the XML row of this class and version.
    const auto text = loadFixture("Detector2DSettings_v1.txt", TEXT_ARCHIVE);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->toString(), "31.50000 301 5 0.40000 0.40000 0 50 1 0.30000 1 1");
}

TEST(OldVersions, ScaleBarNameWithoutItsSuffixFailsTheLoad)
{
    // The exception leaves the load as std::out_of_range, not as an archive error. The mismatch
    // row above is the milder case: it loads, with an empty name before the semicolon.
    EXPECT_THROW(loadFixture("StereoCalibSettings_v1_nosuffix.xml"), std::out_of_range);
}

TEST(OldVersions, ItemPortTableOfAnotherSizeIsRefused)
{
    // The size is checked during the load, and the message gives the needed count first and the
    // count found second.
    EXPECT_EQ(errorMessage([] { loadFixture("OCAutoLightSettings_12ports.xml"); }),
              "OCAutoLightSettings needs 13 item ports, not 12");
}
