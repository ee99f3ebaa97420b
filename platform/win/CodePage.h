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

// Upper case of the letters of the code page, byte for byte, as the system
// converts narrow text: a letter whose capital the code page cannot encode
// (the micro sign, sharp s) stays as it is, as does every other byte.
std::string upperCase(const std::string& text, CodePage codePage = CodePage::Western1252);

}  // namespace win

namespace win {

// Western text (code page 1252) in the OEM character set of the console
// (code page 850), byte for byte as CharToOem does: ASCII stays, a character
// that has no OEM byte becomes '?'.
std::string ansiToOem(const std::string& text);

}  // namespace win
