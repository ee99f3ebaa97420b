// Scale-bar information file reader under arbitrary bytes. A failure must be
// a RodGaugeError or the date library's conversion or range error; the texts
// read are valid UTF-8.
#include <boost/date_time/gregorian/gregorian_types.hpp>
#include <boost/lexical_cast.hpp>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>

#include "fuzz/FuzzInputFile.h"
#include "fuzz/FuzzLogging.h"
#include "scalebar/RodGaugeError.h"
#include "scalebar/ScaleBar.h"

namespace {

void check(bool condition)
{
    if (!condition) __builtin_trap();
}

const std::string& inputPath()
{
    // One path serves all runs of the process, and each run truncates the file before writing.
    static const fuzzfile::InputFile file("scalebar_info_fuzz");
    return file.path();
}

// Two-byte sequences of Latin-1 code points only.
bool isLatin1Utf8(const std::string& text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) continue;
        // Lead bytes C2 and C3 reach exactly U+0080 to U+00FF: C3 A9 gives (3 << 6) | 0x29 = 0xE9.
        // A lead byte that ends the text is refused here, before ++i would step past it.
        if ((c != 0xC2 && c != 0xC3) || i + 1 == text.size()) return false;
        const unsigned char next = static_cast<unsigned char>(text[++i]);
        if ((next & 0xC0) != 0x80) return false;
    }
    return true;
}

void checkDate(const boost::gregorian::date& d)
{
    // An unset date is accepted first because it has no calendar year to compare; 1400 to 9999 is
    // the range of the Gregorian date type.
    check(d.is_not_a_date() || (d.year() >= 1400 && d.year() <= 9999));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = fuzzlog::discardLogging();
    (void)quiet;
    {
        std::ofstream out(inputPath(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    sbc::ScaleBar bar;
    // The permitted errors fall through instead of returning, so the getters below are also
    // checked after a read that stopped halfway. Boost's bad year, month and day errors derive
    // from std::out_of_range, which is why that handler covers them.
    try {
        bar.restoreInfo(inputPath());
    } catch (const sbc::RodGaugeError&) {
    } catch (const boost::bad_lexical_cast&) {
    } catch (const std::out_of_range&) {
    } catch (...) {
        __builtin_trap();
    }
    // A default-constructed date is not-a-date and passes checkDate.
    boost::gregorian::date d;
    std::string who;
    bar.getCalibrationDate(d, who);
    checkDate(d);
    check(isLatin1Utf8(who));
    bar.getNextCalibrationDate(d);
    checkDate(d);
    bar.getCreationDate(d, who);
    checkDate(d);
    check(isLatin1Utf8(who));
    bar.getVerificationDate(d, who);
    checkDate(d);
    check(isLatin1Utf8(who));
    return 0;
}
