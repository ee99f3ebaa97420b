#pragma once

#include <initializer_list>
#include <string>

// The program's one formatter. Language texts are files outside the program,
// so none is ever handed to printf as its format.
namespace korvo {

// One argument: a text, an integer or a real.
class FormatArg {
public:
    FormatArg(const std::string& text) : _kind(Text), _text(text) {}
    FormatArg(const char* text) : _kind(Text), _text(text ? text : "") {}
    FormatArg(int value) : _kind(Integer), _integer(value) {}
    FormatArg(long value) : _kind(Integer), _integer(value) {}
    FormatArg(long long value) : _kind(Integer), _integer(value) {}
    FormatArg(unsigned value) : _kind(Integer), _integer(value) {}
    FormatArg(unsigned long value) : _kind(Integer), _integer(static_cast<long long>(value)) {}
    FormatArg(double value) : _kind(Real), _real(value) {}

    // As %s (reals with 6 decimals, as printf's %f), as %d (reals cut to
    // whole numbers, texts unchanged), as %.<decimals>f (texts unchanged).
    std::string asText() const;
    std::string asInteger() const;
    std::string asReal(int decimals) const;

private:
    enum Kind { Text, Integer, Real } _kind;
    std::string _text;
    long long _integer = 0;
    double _real = 0.0;
};

// A format literal of the program: each %s, %d, %u and %.<n>f (n one digit)
// takes the next argument in order; "%%" writes "%". A placeholder without an
// argument left, and any other "%", is written as it stands.
std::string format(const std::string& literal, std::initializer_list<FormatArg> args = {});

// A language text used as a format: only its first %s or %d takes the
// argument; every other "%" is written as it stands.
std::string formatText(const std::string& text, const FormatArg& arg);

}  // namespace korvo
