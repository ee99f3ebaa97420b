/*
 * Checks how the program finds its own version and what it tells the user when it cannot. A test
 * registers a version block under a name and sets a module path, whose last component selects the
 * block. It then calls readOwnVersion, or InitInstance for the whole start. Message boxes are
 * answered and recorded by a Told object, which has to exist before the call that may raise one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/mfc/Gui.h"
#include "platform/win/Module.h"
#include "platform/win/Version.h"
#include "testing/RegistryTestSupport.h"
#include "tools/stylusprefs/WandGen2UserConfigApp.h"

namespace {

// Answers each message box with IDOK and keeps its text and type, in the order they came.
struct Told {
    std::vector<std::string> boxes;
    std::vector<UINT> types;
    Told()
    {
        mfc::setMessageBoxResponder([this](const mfc::MessageBoxRequest& r) {
            boxes.push_back(r.text);
            types.push_back(r.type);
            return IDOK;
        });
    }
    ~Told()
    {
        // The responder holds a pointer to this object, so it must be removed before the object
        // goes. The module name is reset too, so that the next block or test starts without it.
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
    // The "x" shows that the call really writes both results.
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
        // The path has 605 characters. Both strings still hold the values of the block above, so
        // finding them empty proves that a failure clears them.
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
        // Set again because the failure before left it empty, which would hide a call that writes
        // nothing.
        version = "x";
        CWandGen2UserConfigApp::readOwnVersion(nullptr, version, build);
        EXPECT_EQ(version, "");
        EXPECT_EQ(told.boxes.size(), 1u);
    }
}

// Without the key of its version the program says which key, in an error
// box, and ends.
TEST(OwnVersion, AMissingKeyIsToldInAnErrorBox)
{
    testsupport::TempRegistryStore store;
    win::VersionResource block;
    block.translations.push_back({0x040C, 1200});
    block.stringTables["040c04b0"] = {{"ProductVersion", "3.1.0.0"}};
    const win::VersionResourceRegistration registration("StylusPrefsWithoutKey", block);
    Told told;
    win::setModuleFileNameForTesting("/opt/korvo/bin/StylusPrefsWithoutKey");
    CWandGen2UserConfigApp app;
    // A false result is how an MFC application ends before its message loop.
    EXPECT_FALSE(app.InitInstance());
    ASSERT_EQ(told.boxes.size(), 1u);
    EXPECT_NE(told.boxes[0].find("Cannot open Registery SOFTWARE"), std::string::npos) << told.boxes[0];
    EXPECT_NE(told.boxes[0].find("HKEY_LOCAL_MACHINE\\SOFTWARE\\Tolvane 3D\\Korvo\\3.1\\CONFIG"), std::string::npos)
        << told.boxes[0];
    // The mask keeps the icon bits of the box type and drops the button bits below them.
    EXPECT_EQ(told.types[0] & 0xF0u, static_cast<UINT>(MB_ICONERROR));
}
