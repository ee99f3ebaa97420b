#include "platform/win/ShellFolder.h"

#include <stdlib.h>

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace {

// Sets or clears one variable for a scope, then restores it.
class ShellEnv {
public:
    ShellEnv(const char* name, const char* value) : _name(name)
    {
        if (const char* old = ::getenv(name)) _old = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ShellEnv()
    {
        if (_old)
            ::setenv(_name, _old->c_str(), 1);
        else
            ::unsetenv(_name);
    }
    ShellEnv(const ShellEnv&) = delete;
    ShellEnv& operator=(const ShellEnv&) = delete;

private:
    const char* _name;
    std::optional<std::string> _old;
};

const long kInvalidArg = static_cast<long>(0x80070057L);

}  // namespace

TEST(ShellFolder, DesktopFolderFromXdgThenHome)
{
    struct Case {
        const char* xdg;
        const char* home;
        long result;
        std::string folder;
    };
    const std::string longHome(300, 'h');
    const Case cases[] = {
        {"/srv/desk", "/home/op", 0, "/srv/desk"},
        {"", "/home/op", 0, "/home/op/Desktop"},
        {nullptr, "/home/op", 0, "/home/op/Desktop"},
        {nullptr, nullptr, kInvalidArg, ""},
        {nullptr, longHome.c_str(), kInvalidArg, longHome + "/Desktop"},
    };
    for (const Case& c : cases) {
        ShellEnv xdg("XDG_DESKTOP_DIR", c.xdg);
        ShellEnv home("HOME", c.home);
        char path[260] = "untouched";
        EXPECT_EQ(win::SHGetFolderPath(nullptr, win::CSIDL_DESKTOPDIRECTORY, nullptr, 0, path),
                  c.result)
            << c.folder;
        EXPECT_EQ(std::string(path), c.result == 0 ? c.folder : "untouched");
        EXPECT_EQ(win::desktopFolder(), c.folder);
    }
}

TEST(ShellFolder, OtherFoldersAreRefused)
{
    ShellEnv home("HOME", "/home/op");
    char path[260] = "untouched";
    for (int csidl : {0, 5, 0x001a, 0x0028})
        EXPECT_EQ(win::SHGetFolderPath(nullptr, csidl, nullptr, 0, path), kInvalidArg) << csidl;
    EXPECT_EQ(win::SHGetFolderPath(nullptr, win::CSIDL_DESKTOPDIRECTORY, nullptr, 0, nullptr),
              kInvalidArg);
    EXPECT_EQ(std::string(path), "untouched");
}
