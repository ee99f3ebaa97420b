// FormatMessage from a string with numbered inserts.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/mfc/WinUser.h"

namespace {

struct Formatted {
    DWORD length;
    std::string text;
    DWORD error;
};

// Runs one call and gathers its return value, text and last error. The default flags make
// FormatMessage read the arguments as an array of DWORD_PTR slots, which is why the vector's data
// is passed in place of a va_list.
Formatted formatted(const char* source, std::vector<DWORD_PTR> args, DWORD size = 256,
                    DWORD flags = win::FORMAT_MESSAGE_FROM_STRING | win::FORMAT_MESSAGE_ARGUMENT_ARRAY)
{
    // At least one byte, so that the pointer is valid for size 0. The fill is not zero, so a
    // missing terminator shows up as trailing z characters in the text.
    std::vector<char> buffer(size ? size : 1, 'z');
    // Cleared first, so that an error seen afterwards comes from this call and not an earlier one.
    win::SetLastError(0);
    const DWORD n = win::FormatMessage(flags, source, 0, 0, buffer.data(), size,
                                       reinterpret_cast<va_list*>(args.empty() ? nullptr : args.data()));
    // Up to the terminator, within the buffer (a refusal need not write one).
    return {n, std::string(buffer.data(), size ? ::strnlen(buffer.data(), size) : 0), win::GetLastError()};
}

}  // namespace

TEST(FormatMessage, FromAStringFillsNumberedInsertsWithTheirPrintfTypes)
{
    const char* name = "probe";
    struct Case {
        const char* source;
        std::vector<DWORD_PTR> args;
        std::string text;
    };
    // An insert without a format between exclamation marks is taken as a string, and numbers pick
    // slots by position, so "%2 then %1!d!" with 7 and "probe" gives "probe then 7". Two digits
    // are read together: %10 is the tenth slot, not the first followed by a 0. A percent sign
    // before a full stop or exclamation mark yields just that character, and %0 ends the text
    // there.
    const Case cases[] = {
        {"Please change the CMM's probe to probe number %1!ld!", {12}, "Please change the CMM's probe to probe number 12"},
        {"%1!ld! below", {static_cast<DWORD_PTR>(static_cast<std::int32_t>(-5))}, "-5 below"},
        {"%2 then %1!d!", {7, reinterpret_cast<DWORD_PTR>(name)}, "probe then 7"},
        {"[%1!04X!] [%1!x!] [%1!u!] [%1!o!]", {255}, "[00FF] [ff] [255] [377]"},
        {"%1!-4d!|%1!+d!|%2!5s!", {3, reinterpret_cast<DWORD_PTR>("ab")}, "3   |+3|   ab"},
        {"%1!I64d! %2!c!", {static_cast<DWORD_PTR>(-1LL), 'A'}, "-1 A"},
        {"100%% sure%. %!%t|%r|%b|", {}, "100% sure. !\t|\r| |"},
        {"line%nnext", {}, "line\r\nnext"},
        {"cut here%0 and not this", {}, "cut here"},
        {"%10 and %1", {reinterpret_cast<DWORD_PTR>("one"), 2, 3, 4, 5, 6, 7, 8, 9, reinterpret_cast<DWORD_PTR>("ten")},
         "ten and one"},
    };
    for (const Case& c : cases) {
        const Formatted f = formatted(c.source, c.args);
        EXPECT_EQ(c.text, f.text) << c.source;
        // The returned length leaves out the terminator.
        EXPECT_EQ(c.text.size(), f.length) << c.source;
    }

    // Inserts ignored: copied as they are, escapes still served.
    const Formatted ignored =
        formatted("%1!ld! of %2%n", {}, 256, win::FORMAT_MESSAGE_FROM_STRING | win::FORMAT_MESSAGE_IGNORE_INSERTS);
    EXPECT_EQ("%1!ld! of %2\r\n", ignored.text);
}

TEST(FormatMessage, FromAStringRefusesWhatItCannotFillOrHold)
{
    struct Refused {
        const char* source;
        DWORD size;
        DWORD flags;
        DWORD error;
    };
    const DWORD fromArray = win::FORMAT_MESSAGE_FROM_STRING | win::FORMAT_MESSAGE_ARGUMENT_ARRAY;
    const Refused cases[] = {
        {"number %1!ld!", 256, win::FORMAT_MESSAGE_FROM_STRING, win::ERROR_INVALID_PARAMETER},  // no array
        {"number %1!f!", 256, fromArray, win::ERROR_INVALID_PARAMETER},                         // no floats
        {"number %1!ld", 256, fromArray, win::ERROR_INVALID_PARAMETER},                         // unclosed
        {"twelve chars", 12, fromArray, win::ERROR_INSUFFICIENT_BUFFER},
        {"x", 256, fromArray | win::FORMAT_MESSAGE_ALLOCATE_BUFFER, win::ERROR_INVALID_PARAMETER},
    };
    for (const Refused& c : cases) {
        // Every case gets the one argument 42, so no refusal is due to an empty argument list.
        const Formatted f = formatted(c.source, {42}, c.size, c.flags);
        EXPECT_EQ(0u, f.length) << c.source;
        EXPECT_EQ(c.error, f.error) << c.source;
        // Only a buffer that is too small promises an empty text here; after the other refusals
        // the buffer may still hold the fill.
        if (c.error == win::ERROR_INSUFFICIENT_BUFFER) {
            EXPECT_EQ("", f.text) << "nothing half-written";
        }
    }
    // The boundary of the size check: 12 characters need 13 bytes with the terminator, so 12 is
    // refused above and 13 succeeds, returning 12.
    EXPECT_EQ(12u, formatted("twelve chars", {}, 13).length);
    std::vector<char> buffer(8);
    // A null source is refused even though there is a buffer to write to.
    EXPECT_EQ(0u, win::FormatMessage(win::FORMAT_MESSAGE_FROM_STRING, nullptr, 0, 0, buffer.data(), 8, nullptr));
    EXPECT_EQ(win::ERROR_INVALID_PARAMETER, win::GetLastError());
}
