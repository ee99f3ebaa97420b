#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The simulator's own codec of the dongle's line: radio API frames and the
// probes' text messages.
namespace donglesim {

using Bytes = std::vector<std::uint8_t>;

// 0x7E, length (big-endian), data, checksum 0xFF - low byte of the data's sum.
Bytes encodeFrame(const Bytes& data);

// Cuts frames out of a byte stream; bytes outside frames and frames whose
// checksum fails are counted and dropped.
class FrameDecoder {
public:
    // Whole frames (delimiter to checksum) completed by these bytes.
    std::vector<Bytes> push(const std::uint8_t* bytes, std::size_t count);
    std::size_t droppedBytes() const { return _dropped; }
    std::size_t badFrames() const { return _bad; }
    void reset() { _partial.clear(); }

private:
    Bytes _partial;
    std::size_t _dropped = 0;
    std::size_t _bad = 0;
};

// The data of a whole frame (without delimiter, length and checksum).
Bytes frameData(const Bytes& frame);

// ~(sum of the characters) low byte.
std::uint8_t textChecksum(const std::string& text);
// kind, letters, "%02X" sequence, body, '*', "%02X" checksum, CR.
std::string encodeMessage(char kind, const std::string& letters, unsigned sequence,
                          const std::string& body);

// One message as the probe reads it.
struct Message {
    std::string text;  // the characters before '*' (or before CR without '*')
    bool hasChecksum = false;
    bool checksumGood = false;
    char kind() const { return text.empty() ? 0 : text[0]; }
    std::string letters() const { return text.size() >= 3 ? text.substr(1, 2) : ""; }
    // -1 when the sequence is missing or not hexadecimal.
    int sequence() const;
    std::string body() const { return text.size() > 5 ? text.substr(5) : ""; }
};

// Cuts CR-terminated messages out of a byte stream.
class MessageSplitter {
public:
    std::vector<Message> push(const std::uint8_t* bytes, std::size_t count);

private:
    std::string _partial;
    bool _inMessage = false;
};

// Comma-separated hexadecimal numbers of at most 8 digits, each optionally
// negative; nullopt when one is not such a number.
std::optional<std::vector<long>> parseNumbers(const std::string& body);
std::string lowerHex(long value);

}  // namespace donglesim
