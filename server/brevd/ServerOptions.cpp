/*
 * Turns the command-line words into server settings, or into a text to show the user. Numeric
 * options are first taken as plain strings and converted only after the parse, so that their
 * digits and range are checked here. A refusal from the parser or from these checks is thrown as a
 * `po::error` and ends in the one handler that builds the message.
 */
#include "server/brevd/ServerOptions.h"

#include <boost/program_options.hpp>
#include <sstream>

#include "support/admin/OptionErrorText.h"

namespace po = boost::program_options;

namespace brevd {

namespace {

// An unsigned option's text: decimal digits only (the parser itself would
// wrap "-1"), at most `maximum`.
unsigned int unsignedValue(const std::string& name, const std::string& text, unsigned long maximum)
{
    // Ten characters hold 4294967295 and keep `stoul` within a 64-bit unsigned long. An empty
    // text, a sign or an eleventh character, even a leading zero, is refused before any
    // conversion.
    bool digits = !text.empty() && text.size() <= 10;
    for (char c : text) digits = digits && c >= '0' && c <= '9';
    if (!digits || std::stoul(text) > maximum)
        throw po::validation_error(po::validation_error::invalid_option_value, name, text);
    return static_cast<unsigned int>(std::stoul(text));
}

}  // namespace

bool parseServerOptions(const std::vector<std::string>& words, ServerOptions& options,
                        std::string& error)
{
    std::string serial, sensor, port;
    po::options_description description("Brevon options");
    description.add_options()
        ("Language,l", po::value<std::string>(&options.language), "defines language (EN|FR)")
        ("Serial,c", po::value<std::string>(&serial)->value_name("uint"), "Serial com port")
        ("Sensor,s", po::value<std::string>(&sensor)->value_name("uint"), "Sensor logical address")
        ("Port,p", po::value<std::string>(&port)->value_name("uint"),
         "Communication port with ApplicationApp")
        ("Hardware,h", po::value<std::string>(&options.hardware),
         "Paramétres de Hdw (FFFFF, VVVVV)")
        ("help", "prints this text");
    try {
        po::variables_map vm;
        const po::parsed_options parsed = po::command_line_parser(words).options(description).run();
        // `store` passes over words that have no option name, so a stray word would go unnoticed
        // without this check.
        for (const po::option& o : parsed.options)
            if (o.position_key >= 0 || o.string_key.empty())
                throw po::error("unexpected word '" +
                                (o.original_tokens.empty() ? std::string() : o.original_tokens[0]) +
                                "': every word is an option or its value");
        po::store(parsed, vm);
        // The bound strings are filled here; before this call `serial`, `sensor` and `port` are
        // still empty.
        po::notify(vm);
        options.help = vm.count("help") != 0;
        // Help returns before the numbers are checked: "--help -p 99999" succeeds, though that
        // port alone is refused.
        if (options.help) {
            std::ostringstream text;
            text << description;
            error = text.str();
            return true;
        }
        options.given.reset();
        // The position of a name is its bit in `given`, and the tests below rely on it: Port is
        // bit 2 and Sensor bit 3.
        const char* const names[] = {"Language", "Serial", "Port", "Sensor", "Hardware"};
        for (int bit = 0; bit < 5; ++bit)
            if (vm.count(names[bit])) options.given.set(bit);
        if (options.given[1]) options.serial = unsignedValue("--Serial", serial, 0xFFFFFFFFul);
        if (options.given[2]) options.port = unsignedValue("--Port", port, 65535);
        if (options.given[3]) options.sensor = unsignedValue("--Sensor", sensor, 0xFFFFFFFFul);
        return true;
    } catch (po::error& e) {
        std::ostringstream text;
        text << admin::optionErrorText(e) << "\n" << description;
        error = text.str();
        return false;
    }
}

std::string cutVersion(const std::string& version)
{
    std::string::size_type at = 0;
    for (int hit = 0; hit < 3; ++hit) {
        const std::string::size_type dot = version.find('.', at);
        if (dot == std::string::npos) return version;
        if (hit == 2) return version.substr(0, dot);
        at = dot + 1;
    }
    return version;
}

}  // namespace brevd
