// "Edit..." of the script information dialog: the two-attempt rule against
// a recorder associated with the script's type.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "clients/scriptbridge/ScriptEditor.h"
#include "platform/win/ShellExecute.h"
#include "testing/OpenRecorder.h"
#include "testing/RegistryTestSupport.h"

namespace {

// Global because the hook that fills it is a plain function pointer, which can carry no state.
std::vector<std::string> g_boxes;
void recordBox(win::HWND, const char* text, const char*) { g_boxes.push_back(text); }

// Replaces the shell's error box for one scope and then puts the previous one back. The list is
// cleared on entry, so each scope counts only its own boxes.
struct BoxRecorder {
    BoxRecorder()
    {
        g_boxes.clear();
        previous = win::setShellErrorBox(&recordBox);
    }
    ~BoxRecorder() { win::setShellErrorBox(previous); }
    win::ShellErrorBox previous = nullptr;
};

}  // namespace

TEST(ScriptEditorChild, RecordsItsArguments)
{
    if (!testsupport::recordOpenArguments()) GTEST_SKIP() << "child mode only";
}

TEST(ScriptEditor, EditsWithTheEditCommandElseOpensElseTheShellShowsItsError)
{
    testsupport::TempDir dir;
    // The space in the name checks that the path reaches the editor as one argument and is not
    // split.
    const std::string script = (dir.path / "my probe.js").string();
    std::ofstream(script) << "// script";
    for (const char* verb : {"edit", "open"}) {
        SCOPED_TRACE(verb);
        // A new store for each verb, so only one of the two commands is registered at a time.
        testsupport::TempRegistryStore store;
        BoxRecorder boxes;
        ASSERT_TRUE(testsupport::associateOpenRecorder(".js", "ScriptEditorChild.RecordsItsArguments", verb));
        testsupport::OpenRecorderFifo fifo;
        // True is for the edit command alone: with only "open" registered the script is still
        // opened, as the recorded argument shows, but the answer is false.
        EXPECT_EQ(std::string(verb) == "edit", scriptbridge::OpenScriptInEditor(nullptr, script));
        std::vector<std::string> arguments;
        ASSERT_TRUE(fifo.wait(arguments, 20000));
        EXPECT_EQ(std::vector<std::string>{script}, arguments);
        EXPECT_TRUE(g_boxes.empty());
    }
    // Neither: the second attempt lets the shell show its error.
    testsupport::TempRegistryStore store;
    BoxRecorder boxes;
    EXPECT_FALSE(scriptbridge::OpenScriptInEditor(nullptr, script));
    // Exactly one box for two attempts, so the first must fail silently.
    ASSERT_EQ(1u, g_boxes.size());
    EXPECT_EQ(0u, g_boxes[0].find(script));
}
