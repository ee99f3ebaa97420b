#pragma once

#include <cstddef>
#include <list>
#include <string>

namespace oadi {

// One message: an id and its text arguments in order. The addArg overloads
// give numbers and booleans the text forms of the whole wire protocol.
class StPacket {
public:
    StPacket();
    explicit StPacket(int msgId);
    StPacket(const StPacket& other);
    // Moves: takes the source's id and arguments, leaving it without arguments.
    StPacket& operator=(StPacket& other);
    ~StPacket();

    int getMsgId() const { return _nMsgId; }
    void setMsgId(int msgId) { _nMsgId = msgId; }
    // Empties the arguments for a new message with that id, keeping their
    // nodes and room for the next addArg calls (a packet a sender reuses).
    void restart(int msgId);

    // The packet's own list; decoders read it and leave it unchanged.
    std::list<std::string>* getListArgs() const { return _pListArgs; }
    // Makes `out` a copy of the arguments.
    void getListArgs(std::list<std::string>& out) const;

    void addArg(const std::string& text);
    // A literal is text, not a boolean.
    void addArg(const char* text) { addArg(std::string(text)); }
    // "true" or "false".
    void addArg(bool value);
    void addArg(int value);
    void addArg(unsigned long value);
    // decimals >= 0: fixed point with that many decimals ("3" for 2.6 and 0);
    // decimals < 0: one digit, six decimals, a three-digit exponent
    // ("1.500000e+003"). NaN and infinities give "nan", "inf" and "-inf".
    // Always the classic locale.
    void addArg(double value, int decimals);

private:
    // The next argument's string, at the end of the list: a kept node if any.
    std::string& appendArg();

    int _nMsgId;
    std::list<std::string>* _pListArgs;
    std::list<std::string> _spare;  // the nodes restart kept
};

// The text addArg(value, decimals) gives, written at `out` (room for 32
// bytes), when it is a short fixed form: 0 to 10 decimals of a finite value
// under 10^18 once scaled. Answers the end of the text, or nullptr (nothing
// written) for any other value.
char* writeShortFixed(char* out, double value, int decimals);

// The arguments of a packet of numbers: a boolean first or none, runs of
// values each with its fixed decimals, then integers.
struct NumberArgs {
    struct Run {
        const double* values;
        std::size_t count;
        int decimals;
    };
    int flag = -1;  // -1: none; 0 or 1: addArg(false) or addArg(true)
    const Run* runs = nullptr;
    std::size_t runCount = 0;
    const int* ints = nullptr;
    std::size_t intCount = 0;

    // The arguments of one run, then the integers (no boolean).
    static NumberArgs of(const Run& run, const int* ints, std::size_t intCount)
    {
        NumberArgs args;
        args.runs = &run;
        args.runCount = 1;
        args.ints = ints;
        args.intCount = intCount;
        return args;
    }
};
// Adds them as the addArg calls do, in that order.
void addNumberArgs(StPacket& packet, const NumberArgs& args);

}  // namespace oadi
