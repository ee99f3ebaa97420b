/*
 * Encodes and decodes two formats: binary frames that start with 0x7E and carry a length, and text
 * messages that end in a carriage return. FrameDecoder and MessageSplitter keep an unfinished unit
 * between push calls, so input may arrive in pieces of any size but must be in order. Both formats
 * use the complement of an 8-bit sum as checksum.
 */
#include "platform/portlib/sim/dongle/DongleCodec.h"

#include <cstdio>

namespace donglesim {

Bytes encodeFrame(const Bytes& data)
{
    // The length goes high byte first and covers the data only; two bytes limit the data to 65535
    // bytes.
    Bytes f = {0x7E, std::uint8_t(data.size() >> 8), std::uint8_t(data.size())};
    unsigned sum = 0;
    for (std::uint8_t b : data) {
        f.push_back(b);
        sum += b;
    }
    f.push_back(std::uint8_t(0xFF - (sum & 0xFF)));
    return f;
}

Bytes frameData(const Bytes& frame)
{
    // Four bytes are the start byte, two length bytes and the checksum, so a shorter frame has no
    // data. Neither length nor checksum is verified here.
    if (frame.size() < 4) return {};
    return Bytes(frame.begin() + 3, frame.end() - 1);
}

std::vector<Bytes> FrameDecoder::push(const std::uint8_t* bytes, std::size_t count)
{
    std::vector<Bytes> frames;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t b = bytes[i];
        if (_partial.empty()) {
            if (b == 0x7E)
                _partial.push_back(b);
            else
                ++_dropped;
            continue;
        }
        _partial.push_back(b);
        if (_partial.size() < 3) continue;
        const std::size_t length = (std::size_t(_partial[1]) << 8) | _partial[2];
        if (_partial.size() < length + 4) continue;
        // The sum takes in the checksum byte, so a good frame totals 0xFF in its low byte: data 01
        // 02 carries checksum FC. A bad frame is discarded whole and counted once.
        unsigned sum = 0;
        for (std::size_t k = 3; k < _partial.size(); ++k) sum += _partial[k];
        if ((sum & 0xFF) == 0xFF)
            frames.push_back(_partial);
        else
            ++_bad;
        _partial.clear();
    }
    return frames;
}

std::uint8_t textChecksum(const std::string& text)
{
    unsigned sum = 0;
    for (char c : text) sum += static_cast<unsigned char>(c);
    return std::uint8_t(~sum);
}

std::string encodeMessage(char kind, const std::string& letters, unsigned sequence,
                          const std::string& body)
{
    // "%02X" of a byte.
    const auto hexPair = [](unsigned byte, char* out) {
        static const char kDigits[] = "0123456789ABCDEF";
        out[0] = kDigits[(byte >> 4) & 0x0F];
        out[1] = kDigits[byte & 0x0F];
    };
    std::string text;
    text.reserve(1 + letters.size() + 2 + body.size() + 4);
    text += kind;
    text += letters;
    char pair[2];
    hexPair(sequence & 0xFF, pair);
    text.append(pair, 2);
    text += body;
    // The checksum is taken before the star is appended, matching the splitter, which sums only
    // the text ahead of the star.
    hexPair(textChecksum(text), pair);
    text += '*';
    text.append(pair, 2);
    text += '\r';
    return text;
}

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

int Message::sequence() const
{
    // The two hex digits are expected at positions 3 and 4, after the kind and two letters:
    // "+AB1F" gives 31.
    if (text.size() < 5) return -1;
    const int h = hexValue(text[3]), l = hexValue(text[4]);
    return h < 0 || l < 0 ? -1 : h * 16 + l;
}

std::vector<Message> MessageSplitter::push(const std::uint8_t* bytes, std::size_t count)
{
    std::vector<Message> messages;
    for (std::size_t i = 0; i < count; ++i) {
        const char c = static_cast<char>(bytes[i]);
        if (!_inMessage) {
            // Bytes outside a message are skipped. The start character itself is kept as the first
            // of the text, and inside a message these four characters are ordinary, so a minus
            // sign in the body starts nothing new.
            if (c != '.' && c != '+' && c != '-' && c != '!') continue;
            _inMessage = true;
            _partial.clear();
        }
        if (c != '\r') {
            // Characters past 200 are dropped, but the message still ends at its carriage return.
            if (_partial.size() < 200) _partial += c;
            continue;
        }
        _inMessage = false;
        Message m;
        const std::size_t star = _partial.find('*');
        // Without a star, find returns npos and substr takes the whole text.
        m.text = _partial.substr(0, star);
        if (star != std::string::npos) {
            m.hasChecksum = true;
            const std::string check = _partial.substr(star + 1);
            if (check.size() == 2 && hexValue(check[0]) >= 0 && hexValue(check[1]) >= 0) {
                const unsigned value = unsigned(hexValue(check[0]) * 16 + hexValue(check[1]));
                m.checksumGood = value == textChecksum(m.text);
            }
        }
        messages.push_back(m);
    }
    return messages;
}

std::optional<std::vector<long>> parseNumbers(const std::string& body)
{
    std::vector<long> values;
    std::size_t at = 0;
    for (;;) {
        const std::size_t comma = body.find(',', at);
        std::string field =
            body.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        bool negative = false;
        if (!field.empty() && field[0] == '-') {
            negative = true;
            field.erase(0, 1);
        }
        // An empty field rejects the whole body, so "" and "1," give nothing, while "1f,-a" gives
        // 31 and -10.
        if (field.empty() || field.size() > 8) return std::nullopt;  // 32-bit numbers
        long v = 0;
        for (char c : field) {
            const int d = hexValue(c);
            if (d < 0) return std::nullopt;
            v = v * 16 + d;
        }
        values.push_back(negative ? -v : v);
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    return values;
}

std::string lowerHex(long value)
{
    char digits[24];
    // A negative value is written as a sign and magnitude, the form parseNumbers reads: -10
    // becomes "-a".
    if (value < 0)
        std::snprintf(digits, sizeof digits, "-%lx", static_cast<unsigned long>(-value));
    else
        std::snprintf(digits, sizeof digits, "%lx", static_cast<unsigned long>(value));
    return digits;
}

}  // namespace donglesim
