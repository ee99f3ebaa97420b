#pragma once

#include <string>

// Conversion between wide text (one wchar_t per Unicode code point) and the
// single-byte Windows code pages 1252 (Western) and 1251 (Cyrillic). Every
// byte decodes to one character (the few bytes a table leaves undefined
// decode to the C1 control of the same value, so they round-trip); a character
// that the code page cannot encode becomes '?'.
namespace win {

enum class CodePage : int { Western1252 = 1252, Cyrillic1251 = 1251 };

std::string wideToCodePage(const std::wstring& text, CodePage codePage);
std::wstring codePageToWide(const std::string& text, CodePage codePage);

}  // namespace win

namespace win {

// Western text (code page 1252) in the OEM character set of the console
// (code page 850), byte for byte as CharToOem does: ASCII stays, a character
// that has no OEM byte becomes '?'.
std::string ansiToOem(const std::string& text);

}  // namespace win
