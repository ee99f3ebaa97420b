#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <string>

namespace versiontest {

using TextFunction = const char* (*)();
using WideFunction = const wchar_t* (*)();
using NumberFunction = int (*)();

const char* const kVersionFunctions[] = {"GetDllVersion", "GetDllVersionUnicode",
                                         "GetDllVersionMajor", "GetDllVersionMinor",
                                         "GetDllBuildNumber"};

// The library's own definition of a symbol, or null (a handle also finds
// the symbols of the libraries it depends on).
void* ownSymbol(void* library, const std::string& file, const char* symbol)
{
    void* p = ::dlsym(library, symbol);
    Dl_info info{};
    if (!p || !::dladdr(p, &info) || !info.dli_fname) return nullptr;
    const std::string where = info.dli_fname;
    return where.size() >= file.size() && where.compare(where.size() - file.size(), file.size(),
                                                        file) == 0 && where[where.size() - file.size() - 1] == '/'
               ? p
               : nullptr;
}

TEST(VersionTest, EveryExportingLibraryGivesTheSameVersion)
{
    for (const char* name : {"Math", "Admin", "Lang", "Camfeed", "Backbone", "Conductor"}) {
        const std::string file = std::string("lib") + name + ".so";
        SCOPED_TRACE(file);
        void* library = ::dlopen(file.c_str(), RTLD_NOW);
        ASSERT_NE(library, nullptr) << ::dlerror();
        auto text = reinterpret_cast<TextFunction>(ownSymbol(library, file, "GetDllVersion"));
        auto wide = reinterpret_cast<WideFunction>(ownSymbol(library, file, "GetDllVersionUnicode"));
        auto major = reinterpret_cast<NumberFunction>(ownSymbol(library, file, "GetDllVersionMajor"));
        auto minor = reinterpret_cast<NumberFunction>(ownSymbol(library, file, "GetDllVersionMinor"));
        auto build = reinterpret_cast<NumberFunction>(ownSymbol(library, file, "GetDllBuildNumber"));
        ASSERT_TRUE(text && wide && major && minor && build);
        EXPECT_STREQ(text(), "32-bit Edition Version 1.1 Build 1112 2010-02-08 ");
        EXPECT_EQ(std::strlen(text()), 49u);
        EXPECT_EQ(std::wcscmp(wide(), L"32-bit Edition Version 1.1 Build 1112 2010-02-08 "), 0);
        EXPECT_EQ(major(), 1);
        EXPECT_EQ(minor(), 1);
        EXPECT_EQ(build(), 1112);
        ::dlclose(library);
    }
}

TEST(VersionTest, ExcludedLibrariesExportNone)
{
    for (const char* name : {"PrefStore", "ShotKit", "AdjustStore", "TileStore", "AdjustSolve"}) {
        const std::string file = std::string("lib") + name + ".so";
        SCOPED_TRACE(file);
        void* library = ::dlopen(file.c_str(), RTLD_NOW);
        ASSERT_NE(library, nullptr) << ::dlerror();
        for (const char* symbol : kVersionFunctions)
            EXPECT_EQ(ownSymbol(library, file, symbol), nullptr) << symbol;
        ::dlclose(library);
    }
}

}  // namespace versiontest
