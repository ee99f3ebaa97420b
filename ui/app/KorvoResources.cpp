// The program's compiled-in resources: its version block.
#include "platform/win/Version.h"

namespace {

win::VersionResource versionBlock()
{
    win::VersionResource r;
    const win::WORD version[4] = {1, 1, 0, 0};
    // One loop fills both quads, so the numeric file and product versions stay equal. The version
    // strings below are separate text and have to be changed with them.
    for (int i = 0; i < 4; ++i) r.fileVersion[i] = r.productVersion[i] = version[i];
    r.translations.push_back({0x040C, 1200});
    // The key is the translation pair in hexadecimal: 0x040C gives "040c" and 1200 gives "04b0".
    // Change the two together, or a lookup by the pair misses the table.
    r.stringTables["040c04b0"] = {
        {"Comments", "Interface de l'op\xE9rateur"},
        {"FileDescription", "Korvo"},
        {"FileVersion", "1, 1, 0, 0"},
        {"InternalName", "Korvo.exe"},
        {"OriginalFilename", "Korvo.exe"},
        {"ProductName", "Korvo"},
        {"ProductVersion", "1.1"},
        {"SpecialBuild", "1112 2010-02-08"},
    };
    return r;
}

const win::VersionResourceRegistration g_versionBlock("Korvo", versionBlock());

}  // namespace

// The program's icon 128 (window and tray): a target of three rings on the
// interface's blue-grey, drawn at start-up.
#include <cmath>
#include <vector>

#include "platform/mfc/WinGdi.h"
#include "platform/win/Module.h"

namespace {

constexpr int kIconSize = 32;

std::vector<win::DWORD> iconPixels()
{
    std::vector<win::DWORD> pixels(kIconSize * kIconSize, 0xE4E3DD);
    // (32 - 1) / 2.0 = 15.5 lies between the two middle pixels, which keeps the rings symmetric.
    const double c = (kIconSize - 1) / 2.0;
    for (int y = 0; y < kIconSize; ++y)
        for (int x = 0; x < kIconSize; ++x) {
            const double r = std::hypot(x - c, y - c);
            win::DWORD colour = 0xE4E3DD;
            // Later tests overwrite earlier ones, so their order matters: r = 2 passes three of
            // them and ends white, r = 8 keeps the disc's colour.
            if (r <= 15.5) colour = 0x33535B;       // the disc
            if (r >= 9.5 && r <= 12.0) colour = 0xFFFFFF;
            if (r <= 6.0) colour = 0xFF9600;        // the orange centre
            if (r <= 2.5) colour = 0xFFFFFF;
            pixels[static_cast<std::size_t>(y) * kIconSize + x] = colour;
        }
    return pixels;
}

// g_icon receives a raw pointer into this vector, so it has to be defined first.
const std::vector<win::DWORD> g_iconPixels = iconPixels();
const win::IconResourceRegistration g_icon(win::GetModuleHandle(nullptr), 128, kIconSize, kIconSize,
                                           g_iconPixels.data());

}  // namespace
