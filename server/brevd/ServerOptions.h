#pragma once

#include <bitset>
#include <string>
#include <vector>

namespace brevd {

// The command-line options of the server. `given` has a bit per option
// that occurs: 1 language, 2 serial port, 4 TCP port, 8 sensor address,
// 16 hardware letters; the values of absent options are meaningless.
struct ServerOptions {
    std::bitset<5> given;
    std::string language;
    unsigned int serial = 0;
    unsigned int port = 0;
    unsigned int sensor = 0;
    std::string hardware;
    bool help = false;  // --help: the description is in `error`, nothing to start
};

// Parses the words after the program's name. False for a line the parser
// refuses (an undeclared option, a missing value, a value that is not an
// unsigned number, an option twice, a port above 65535, a word that is no
// option), with the parser's message followed by the options' description
// in `error`. "--help" is true with `help` set and the description alone.
bool parseServerOptions(const std::vector<std::string>& words, ServerOptions& options,
                        std::string& error);

// The exit codes of a refused command line, of --help and of a data tree
// that does not exist.
constexpr int kRefusedLineExit = 2;
constexpr int kHelpExit = 0;
constexpr int kNoDataRootExit = 3;

// The version cut before its third ".": "1.2.3.4" gives "1.2.3"; with fewer
// than three dots the text stays whole.
std::string cutVersion(const std::string& version);

}  // namespace brevd
