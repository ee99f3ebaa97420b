/*
 * Runs the bound over string buffers placed and read to different positions, and over a buffer
 * with no seek support. Refusals are recognised by the archive library's error code, through one
 * helper.
 */
#include "support/archive/StreamBound.h"

#include <boost/archive/archive_exception.hpp>

#include <cstdint>
#include <functional>
#include <limits>
#include <sstream>
#include <string>

namespace {

// Whether f throws the archive library's input_stream_error.
bool throwsDamaged(const std::function<void()>& f)
{
    try {
        f();
    } catch (const boost::archive::archive_exception& e) {
        // An archive_exception with another code gives false; an exception of another type passes
        // through and fails the test.
        return e.code == boost::archive::archive_exception::input_stream_error;
    }
    return false;
}

// A stream that cannot seek: the default seekoff of every streambuf.
class PipeBuf : public std::streambuf {
public:
    explicit PipeBuf(std::string text) : _text(std::move(text))
    {
        // The get area covers the member string itself, so reads need no underflow().
        setg(&_text[0], &_text[0], &_text[0] + _text.size());
    }

private:
    std::string _text;
};

}  // namespace

// The bytes left are counted from where the stream stands, when the bound is
// made and at each check.
TEST(StreamBound, CountsTheBytesLeftFromThePosition)
{
    struct Case {
        int startAt, readBefore;
        std::uint64_t fitting;
    };
    // Case{3, 7, 0} makes the bound at 3 and reads seven characters to reach 10, the end: a count
    // of 0 still fits and 1 does not.
    for (const Case c : {Case{0, 0, 10}, Case{0, 4, 6}, Case{3, 0, 7}, Case{3, 7, 0}}) {
        std::stringbuf buffer("abcdefghij");
        buffer.pubseekpos(c.startAt, std::ios::in);
        const archiveguard::StreamBound bound(buffer);
        for (int i = 0; i < c.readBefore; ++i) buffer.sbumpc();
        SCOPED_TRACE(testing::Message() << c.startAt << " " << c.readBefore);
        EXPECT_TRUE(bound.fits(c.fitting));
        EXPECT_FALSE(bound.fits(c.fitting + 1));
        // Adding this count to a position would wrap round: 3 plus the maximum is 2, which would
        // look like a fit.
        EXPECT_FALSE(bound.fits(std::numeric_limits<std::uint64_t>::max()));
        EXPECT_NO_THROW(bound.check(c.fitting));
        EXPECT_TRUE(throwsDamaged([&] { bound.check(c.fitting + 1); }));
    }
}

TEST(StreamBound, AStreamThatCannotSeekHasNoBound)
{
    PipeBuf buffer("abc");
    const archiveguard::StreamBound bound(buffer);
    EXPECT_TRUE(bound.fits(std::numeric_limits<std::uint64_t>::max()));
    EXPECT_NO_THROW(bound.check(1000));
    EXPECT_EQ(buffer.sgetc(), 'a');  // nothing read
}

TEST(StreamBound, MakingTheBoundKeepsThePosition)
{
    std::stringbuf buffer("abcdefghij");
    buffer.pubseekpos(2, std::ios::in);
    const archiveguard::StreamBound bound(buffer);
    // Making the bound seeks to the end; reading 'c', at offset 2, shows that it came back.
    EXPECT_EQ(buffer.sgetc(), 'c');
}

TEST(StreamBound, DamagedIsTheArchiveLibrarysInputStreamError)
{
    EXPECT_TRUE(throwsDamaged([] { archiveguard::throwDamaged(); }));
}
