// Scale-bar file reader under arbitrary bytes. Every failure must be a
// RodGaugeError. A definition read cleanly keeps its invariants; its save is
// either refused (a name the file cannot carry) or reads back to the same
// definition, and saving that again gives the same bytes.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz/FuzzInputFile.h"
#include "fuzz/FuzzLogging.h"
#include "scalebar/RodGaugeError.h"
#include "scalebar/ScaleBar.h"

namespace {

// The trap ends the process in every build, unlike assert, which disappears under NDEBUG, so a
// broken rule always shows as a crash on the input at hand.
void check(bool condition)
{
    if (!condition) __builtin_trap();
}

const fuzzfile::InputFile& file(int i)
{
    // Index 0 is the fuzzer's input, 1 the first save and 2 the save of what was read back. The
    // array is built on the first call and reused by later runs; the index is not range-checked.
    static const fuzzfile::InputFile files[] = {fuzzfile::InputFile("scalebar_file_fuzz_in"),
                                                fuzzfile::InputFile("scalebar_file_fuzz_once"),
                                                fuzzfile::InputFile("scalebar_file_fuzz_twice")};
    return files[i];
}

std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// False means a RodGaugeError, the one permitted failure; an exception of another type traps here.
bool restore(sbc::ScaleBar& bar, const std::string& path)
{
    try {
        bar.restore(path);
        return true;
    } catch (const sbc::RodGaugeError&) {
        return false;
    } catch (...) {
        __builtin_trap();
    }
}

void checkInvariants(const sbc::ScaleBar& bar)
{
    for (const auto& entry : bar.getRefDistColl()) {
        // A distance joins two points, and the test is false for NaN as well as for zero and
        // negative lengths.
        check(entry.first.size() == 2 && entry.second > 0.0);
        for (const auto& name : entry.first) check(bar.getPtIdColl().count(name) == 1);
    }
    for (const auto& entry : bar.getCrossRatioColl()) {
        check(entry.first.size() == 4);
        for (const auto& name : entry.first) check(bar.getPtIdColl().count(name) == 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = fuzzlog::discardLogging();
    (void)quiet;
    {
        // The inner block closes the stream, so the bytes are flushed before restore() opens the
        // file by its path.
        std::ofstream out(file(0).path(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    sbc::ScaleBar bar;
    if (!restore(bar, file(0).path())) return 0;
    checkInvariants(bar);
    try {
        bar.save(file(1).path());
    } catch (const sbc::RodGaugeError&) {
        return 0;
    }
    sbc::ScaleBar again;
    // Failure is no longer acceptable from here: a file that save() agreed to write must read.
    check(restore(again, file(1).path()));
    check(again.getId() == bar.getId() && again.getPtIdColl() == bar.getPtIdColl());
    check(again.getRefDistColl() == bar.getRefDistColl());
    check(again.getCrossRatioColl() == bar.getCrossRatioColl());
    check(again.isTargetSizeInit() == bar.isTargetSizeInit());
    // This save stands outside the try block, so a refusal the second time escapes and ends the
    // process.
    again.save(file(2).path());
    // Comparing bytes also covers what the file holds beyond the fields compared above, where
    // target size is only tested for being set.
    check(slurp(file(1).path()) == slurp(file(2).path()));
    return 0;
}
