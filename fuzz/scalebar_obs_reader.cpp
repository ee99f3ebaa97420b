// Observation record reader and column file reader under arbitrary bytes.
// Every failure must be a RodGaugeError or a bad_lexical_cast. A file read
// cleanly is saved, read back and saved again to the same bytes.
#include <boost/lexical_cast.hpp>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "fuzz/FuzzInputFile.h"
#include "fuzz/FuzzLogging.h"
#include "scalebar/RodGaugeError.h"
#include "scalebar/RodGaugeUtils.h"

namespace {

void check(bool condition)
{
    if (!condition) __builtin_trap();
}

const fuzzfile::InputFile& file(int i)
{
    // Slot 0 holds the raw input, 1 the first save and 2 the second; callers must stay within 0 to
    // 2.
    static const fuzzfile::InputFile files[] = {fuzzfile::InputFile("scalebar_obs_fuzz_in"),
                                                fuzzfile::InputFile("scalebar_obs_fuzz_once"),
                                                fuzzfile::InputFile("scalebar_obs_fuzz_twice")};
    return files[i];
}

std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs f and turns the two permitted exception types into false; any other type traps, so even a
// caller that ignores the result still tests the kind of failure.
template <class F>
bool attempt(F f)
{
    try {
        f();
        return true;
    } catch (const sbc::RodGaugeError&) {
        return false;
    } catch (const boost::bad_lexical_cast&) {
        return false;
    } catch (...) {
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = fuzzlog::discardLogging();
    (void)quiet;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    {
        std::istringstream is(bytes);
        sbc::ScaleBarObs obs;
        // The result is dropped because arbitrary bytes may well not form a record; only an
        // unexpected exception matters here.
        attempt([&] { is >> obs; });
    }
    {
        // Leaving this block closes the file, which readObsColl() then opens by name.
        std::ofstream out(file(0).path(), std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    sbc::ScaleBarObsColl coll;
    if (!attempt([&] { sbc::readObsColl(file(0).path(), coll); })) return 0;
    // A collection that was read may still be refused by the save, and that ends the run normally.
    if (!attempt([&] { sbc::saveObsColl(file(1).path(), coll); })) return 0;
    sbc::ScaleBarObsColl again;
    check(attempt([&] { sbc::readObsColl(file(1).path(), again); }));
    // Only the totals are compared here; the observations themselves are covered by the byte
    // comparison of the two saves.
    check(sbc::countNbObs(again) == sbc::countNbObs(coll) && again.size() == coll.size());
    // What was just read came from an accepted save, so a refusal now is a defect and traps.
    check(attempt([&] { sbc::saveObsColl(file(2).path(), again); }));
    check(slurp(file(1).path()) == slurp(file(2).path()));
    return 0;
}
