#pragma once

#include <cstddef>
#include <list>
#include <string>

namespace oadi {
class StPacket;
}

namespace oisa {

// The one way every decoder of every service reads its arguments: the
// packet's list and a position in it. A decoder first declares its count
// (requireExactly, or requireAtLeast and then readCount for a list), then
// reads the fields in order. Every failure raises Error on "DoorTalk" with
// the file and line the reader was made at (use DOORTALK_ARGS):
// - a wrong count: "pLArgs->size() == N", "pLArgs->size() >= N", or the text
//   given to readCount, such as "pLArgs->size() == 6 + nSize";
// - a read past the last argument: the count error of the message (the last
//   count declared), so no decoder reads beyond the list;
// - a boolean other than "true" or "false": "Bad boolean argument " + text.
// Numbers never fail: integers as atoi ("12abc" is 12, "abc" is 0), doubles
// as atof in the classic locale, narrower integers truncated.
class ArgReader {
public:
    ArgReader(const oadi::StPacket& packet, const char* file, int line);

    std::size_t size() const { return _args.size(); }
    std::size_t remaining() const { return _args.size() - _pos; }

    void requireExactly(std::size_t n);
    void requireAtLeast(std::size_t n);

    // Reads a list's element count and requires the whole message to hold
    // `fixedArgs + count * fieldsPerElement` arguments (the count argument
    // among the fixed ones), failing with `countText` otherwise. The count
    // travels as a 16-bit number: it is truncated to 16 bits, and a negative
    // count fails.
    unsigned short readCount(std::size_t fixedArgs, std::size_t fieldsPerElement,
                             const std::string& countText);

    int readInt();
    unsigned short readUShort();
    double readDouble();
    bool readBool();
    std::string readText();

    // The integer form of an enumeration, carried whatever its value.
    template <typename Enum>
    Enum readEnum()
    {
        return static_cast<Enum>(readInt());
    }

private:
    const std::string& next();
    [[noreturn]] void fail(const std::string& message) const;
    // The message of a missing argument under the last count rule, made
    // only when one is missing.
    std::string countError() const;

    const std::list<std::string>& _args;
    std::list<std::string>::const_iterator _it;
    std::size_t _pos = 0;
    const char* _file;
    int _line;
    enum class CountRule { None, Exactly, AtLeast, Text };
    CountRule _countRule = CountRule::None;
    std::size_t _countRuleSize = 0;
    std::string _countText;
};

// Appends a list's element count: Error "too many values : " + size past
// 65 535, before anything is sent.
void addCount(oadi::StPacket& packet, std::size_t size);

// A decoder calls its handler only once one is set: Error "No handler for
// Message Id " + id otherwise, so the door drops the packet.
void requireHandler(bool present, int msgId);

// The dispatch's error for an id the coder does not decode: "Bad " + the
// coder's class name + "::Packet Message Id  " + id.
[[noreturn]] void badMessageId(const char* coderName, int msgId, const char* file, int line);

// Texts of atoi and atof as the decoders read them.
int argToInt(const std::string& text);
double argToDouble(const std::string& text);
// argToDouble through strtod alone: the plain form the fast one answers like.
double argToDoubleByStrtod(const std::string& text);

}  // namespace oisa

#define DOORTALK_ARGS(packet) ::oisa::ArgReader((packet), __FILE__, __LINE__)
