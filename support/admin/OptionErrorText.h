#pragma once

// The text of a command-line error of the option library (boost.program_options),
// for the programs that parse their command line with it. Header only: its
// callers link the option library themselves.
//
// The library's what() replaces each placeholder ("%value%", "%option%", ...)
// until none is left, so a typed text that holds one ("--Sensor %value%")
// never ends it. Here every '%' of the texts put in is marked first and
// unmarked in the result: the library's own text, the typed words as typed.

#include <boost/program_options/errors.hpp>

#include <map>
#include <string>

namespace admin {

namespace optionerror_detail {

// The substitutions of an error: the member is protected, a pointer to it
// taken in a derived class reads it in any error object.
struct Substitutions : boost::program_options::error_with_option_name {
    using Map = std::map<std::string, std::string>;
    static const Map& of(const boost::program_options::error_with_option_name& e)
    {
        return e.*(&Substitutions::m_substitutions);
    }
};

const char kMark = '\x1f';

}  // namespace optionerror_detail

inline std::string optionErrorText(boost::program_options::error& error)
{
    using namespace optionerror_detail;
    auto* named = dynamic_cast<boost::program_options::error_with_option_name*>(&error);
    if (!named) return error.what();
    // '%' becomes "%" + mark, so no placeholder can form inside a text put in.
    const Substitutions::Map texts = Substitutions::of(*named);  // a copy
    for (const auto& [name, text] : texts) {
        if (text.find('%') == std::string::npos) continue;
        std::string marked;
        for (char c : text) {
            marked += c;
            if (c == '%') marked += kMark;
        }
        named->set_substitute(name, marked);
    }
    // The marks stay in the error: its what() is safe from here on.
    const std::string shown = named->what();
    std::string out;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        out += shown[i];
        if (shown[i] == '%' && i + 1 < shown.size() && shown[i + 1] == kMark) ++i;
    }
    return out;
}

}  // namespace admin
