#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/mfc/Gui.h"
#include "platform/win/Module.h"
#include "platform/win/Version.h"
#include "tools/stylusprefs/WandGen2UserConfigApp.h"

namespace {

struct Told {
    std::vector<std::string> boxes;
    Told()
    {
        mfc::setMessageBoxResponder([this](const mfc::MessageBoxRequest& r) {
            boxes.push_back(r.text);
            return IDOK;
        });
    }
    ~Told()
    {
        mfc::setMessageBoxResponder({});
        win::setModuleFileNameForTesting("");
    }
};

}  // namespace

// The registered block's product version cut before its third "."; a path
// too long or a file without a block: an error box and no version.
TEST(OwnVersion, ProductVersionOfTheRegisteredBlock)
{
    win::VersionResource block;
    block.translations.push_back({0x040C, 1200});
    block.stringTables["040c04b0"] = {{"ProductVersion", "3.1.4.9"}, {"SpecialBuild", "77 2026"}};
    const win::VersionResourceRegistration registration("StylusPrefsVersion", block);
    std::string version = "x", build = "x";
    {
        Told told;
        win::setModuleFileNameForTesting("/opt/korvo/bin/StylusPrefsVersion");
        CWandGen2UserConfigApp::readOwnVersion(nullptr, version, build);
        EXPECT_EQ(version, "3.1.4");
        EXPECT_EQ(build, "77 2026");
        EXPECT_TRUE(told.boxes.empty());
    }
    {
        Told told;
        win::setModuleFileNameForTesting("/opt/" + std::string(600, 'p'));
        CWandGen2UserConfigApp::readOwnVersion(nullptr, version, build);
        EXPECT_EQ(version, "");
        EXPECT_EQ(build, "");
        EXPECT_EQ(told.boxes,
                  std::vector<std::string>{"WandGen2UserConfig instance file name too long !\n Cannot retreive version."});
    }
    {
        Told told;
        win::setModuleFileNameForTesting("/opt/korvo/bin/NoBlockHere");
        version = "x";
        CWandGen2UserConfigApp::readOwnVersion(nullptr, version, build);
        EXPECT_EQ(version, "");
        EXPECT_EQ(told.boxes.size(), 1u);
    }
}
