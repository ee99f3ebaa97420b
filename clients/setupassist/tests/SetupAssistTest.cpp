#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "platform/msi/Msi.h"
#include "testing/ChildProcess.h"
#include "testing/FileFaults.h"
#include "testing/RegistryTestSupport.h"

namespace fs = boost::filesystem;

namespace {

constexpr const char* kAbsent = "<absent>";

struct Product {
    std::string name;
    bool x64 = false;
    // Files (content) and folders (content null) made under the product's
    // install location before the run.
    std::map<std::string, const char*> tree = {};
    std::string location = {};  // replaces the default install location
};

struct Case {
    const char* what;
    std::vector<Product> products;
    // "$32" and "$64" stand for the two sources.
    std::vector<std::string> args;
    int exitCode;
    // Paths under the folder tree and their content afterwards.
    std::map<std::string, std::string> files;
    unsigned long sizeLimit = 0;  // bytes a file of the run may grow to
};

struct SetupAssistRun : ::testing::Test {
    std::unique_ptr<testsupport::TempRegistryStore> store;
    testsupport::TempDir tree{"setupassist"};

    static void write(const fs::path& path, const std::string& text)
    {
        fs::create_directories(path.parent_path());
        std::ofstream(path.string(), std::ios::binary) << text;
    }
    static std::string read(const fs::path& path)
    {
        if (!fs::is_regular_file(path)) return kAbsent;
        std::ifstream in(path.string(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    void install(const std::vector<Product>& products)
    {
        write(tree.path / "src32/plug.dll", "plugin-32");
        write(tree.path / "src64/plug.dll", "plugin-64");
        for (std::size_t i = 0; i < products.size(); ++i) {
            const Product& p = products[i];
            const std::string n = std::to_string(i);
            const fs::path host = tree.path / "hosts" / n;
            fs::create_directories(host);
            for (const auto& [path, content] : p.tree) {
                if (content)
                    write(host / path, content);
                else
                    fs::create_directories(host / path);
            }
            const fs::path package = tree.path / "packages" / (n + ".msi");
            write(package, std::string("2=") + p.name + "\n7=" + (p.x64 ? "x64;1033" : "Intel;1033") + "\n");
            const std::string location = p.location.empty() ? host.string() + "/" : p.location;
            ASSERT_EQ(msi::ERROR_SUCCESS,
                      msi::registerProduct("{" + n + "}", p.name, package.string(), location));
        }
    }

    int run(const std::vector<std::string>& args, unsigned long sizeLimit, std::string& output)
    {
        std::vector<std::string> argv{SETUPASSIST_PROGRAM};
        for (std::string a : args) {
            if (a == "$32") a = (tree.path / "src32/plug.dll").string();
            if (a == "$64") a = (tree.path / "src64/plug.dll").string();
            argv.push_back(a);
        }
        std::unique_ptr<testsupport::FileSizeLimit> limit;
        if (sizeLimit) limit = std::make_unique<testsupport::FileSizeLimit>(sizeLimit);
        testsupport::ChildProcess child(argv, {{"XDG_DATA_HOME", store->dataHome()}});
        const int code = child.waitExit();
        output = child.output();
        return code;
    }
};

TEST_F(SetupAssistRun, PlacesPluginsByProductAndReportsByExitCode)
{
    const Case cases[] = {
        {"empty command line", {{"Inspect Suite A"}}, {}, 0, {{"hosts/0/plugins/plug.dll", kAbsent}}},
        {"quoted pattern with a blank",
         {{"Inspect Suite A 2024", false, {{"plugins", nullptr}}},
          {"Inspect SuiteA", false, {{"plugins", nullptr}}}},
         {"Suite A", "$32", "$64"},
         1,
         {{"hosts/0/plugins/plug.dll", "plugin-32"}, {"hosts/1/plugins/plug.dll", kAbsent}}},
        {"pattern only",
         {{"Inspect Suite B", false, {{"DLL/Trovix", nullptr}}}},
         {"Suite B"},
         1,
         {{"hosts/0/plug.dll", kAbsent}, {"hosts/0/DLL/Trovix/plug.dll", kAbsent}}},
        {"pattern only, no match", {{"Inspect Suite B"}}, {"Suite X"}, 0, {}},
        {"64-bit product without a 64-bit source",
         {{"Inspect Suite A", true, {{"plugins", nullptr}}}},
         {"Inspect", "$32"},
         0,
         {{"hosts/0/plugins/plug.dll", kAbsent}}},
        {"64-bit product takes the 64-bit source",
         {{"Inspect Suite C", true, {{"DLL/Trovix", nullptr}}}},
         {"Inspect", "$32", "$64"},
         1,
         {{"hosts/0/plug.dll", "plugin-64"}, {"hosts/0/DLL/Trovix/plug.dll", "plugin-64"}}},
        {"excluded words",
         {{"Inspect Suite B Plug-ins", false, {{"DLL/Trovix", nullptr}}},
          {"Inspect Suite A License Server", false, {{"plugins", nullptr}}},
          {"Inspect Suite C Translator", false, {{"DLL/Trovix", nullptr}}}},
         {"Inspect", "$32", "$64"},
         0,
         {{"hosts/0/plug.dll", kAbsent}, {"hosts/1/plugins/plug.dll", kAbsent}, {"hosts/2/plug.dll", kAbsent}}},
        {"a matching name of no known host does not count",
         {{"Inspect Viewer", false, {{"plugins", nullptr}}}},
         {"Inspect", "$32"},
         0,
         {{"hosts/0/plug.dll", kAbsent}, {"hosts/0/plugins/plug.dll", kAbsent}}},
        {"destination and backup present",
         {{"Inspect Suite A",
           false,
           {{"plugins/plug.dll", "previous"}, {"plugins/plug.dll.old", "ancient"}}}},
         {"Suite", "$32", "$64"},
         1,
         {{"hosts/0/plugins/plug.dll", "plugin-32"}, {"hosts/0/plugins/plug.dll.old", "previous"}}},
        {"second copy fails",
         {{"Inspect Suite B", false, {{"DLL", "a plain file"}}}},
         {"Suite", "$32", "$64"},
         0,
         {{"hosts/0/plug.dll", "plugin-32"}, {"hosts/0/DLL", "a plain file"}}},
        {"both copies of host C",
         {{"Inspect Suite C", false, {{"plug.dll", "previous"}, {"DLL/Trovix", nullptr}}}},
         {"Suite", "$32", "$64"},
         1,
         {{"hosts/0/plug.dll", "plugin-32"},
          {"hosts/0/plug.dll.old", "previous"},
          {"hosts/0/DLL/Trovix/plug.dll", "plugin-32"}}},
        {"a copy failing after the backup restores the previous plug-in",
         {{"Inspect Suite A",
           false,
           {{"plugins/plug.dll", "prev"}, {"plugins/plug.dll.old", "ancient"}}}},
         {"Suite", "$32", "$64"},
         0,
         {{"hosts/0/plugins/plug.dll", "prev"}, {"hosts/0/plugins/plug.dll.old", kAbsent}},
         4},
        {"missing source after a served product",
         {{"Inspect Suite A", false, {{"plugins", nullptr}}},
          {"Inspect Suite C", true, {{"DLL/Trovix", nullptr}}},
          {"Inspect Suite B", false, {{"DLL/Trovix", nullptr}}}},
         {"Inspect", "$32", "/nowhere/plug.dll"},
         0,
         {{"hosts/0/plugins/plug.dll", "plugin-32"}, {"hosts/2/plug.dll", kAbsent}}},
        {"install location refused by the name check",
         {{"Inspect Suite A", false, {}, "/tmp/in*valid/"}},
         {"Suite", "$32"},
         0,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.sizeLimit && !testsupport::kProgramsStartUnderFileSizeLimit) continue;
        store.reset();
        store = std::make_unique<testsupport::TempRegistryStore>();
        fs::remove_all(tree.path);
        fs::create_directories(tree.path);
        install(c.products);
        std::string output;
        EXPECT_EQ(c.exitCode, run(c.args, c.sizeLimit, output)) << output;
        for (const auto& [path, content] : c.files) EXPECT_EQ(content, read(tree.path / path)) << path;
        EXPECT_EQ("plugin-32", read(tree.path / "src32/plug.dll"));
    }
}

}  // namespace
