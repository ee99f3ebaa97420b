// Language text files under arbitrary bytes: the domain archive (byte 0
// even) or the text table (byte 0 odd). A damaged archive raises the archive
// library's error and leaves the domain unloaded; whatever is read saves and
// reads back to the same texts.
#include <boost/archive/archive_exception.hpp>
#include <map>
#include <string>

#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzLogging.h"
#include "platform/mishap/Error.h"
#include "support/lang/TxtData.h"

namespace {

using fuzzinput::check;

const fuzzinput::Folder& folder()
{
    static const fuzzinput::Folder f("lang");
    std::filesystem::create_directories(f.path() / "lang" / "EN");
    return f;
}

// The texts of ids 0 to 63 of domain "ui".
std::map<unsigned, std::string> texts(TxtData& txt)
{
    std::map<unsigned, std::string> found;
    for (unsigned id = 0; id < 64; ++id) {
        const std::string text = txt.getDomainText("ui", id);
        if (text != txt.getUndefinedText()) found[id] = text;
    }
    return found;
}

void reset(TxtData& txt)
{
    txt.clear();
    txt.setRoot(folder().path().string());
    txt.setLanguage("EN");
    txt.setDomain("ui");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = fuzzlog::discardLogging();
    (void)quiet;
    if (size == 0) return 0;
    const bool archive = data[0] % 2 == 0;
    TxtData& txt = TxtData::getInstance();
    reset(txt);
    const std::string file = folder().file(archive ? "lang/EN/ui_EN.dat" : "lang/EN/ui_EN.txt");
    fuzzinput::writeBytes(file, data + 1, size - 1);
    try {
        if (archive)
            txt.loadDomain("ui");
        else
            txt.loadDomainFromText("ui");
    } catch (const boost::archive::archive_exception&) {
        check(archive);
        // Still unloaded: the next lookup reads the file again and fails again.
        bool failedAgain = false;
        try {
            txt.gettext(0);
        } catch (const boost::archive::archive_exception&) {
            failedAgain = true;
        }
        check(failedAgain);
        return 0;
    }
    const auto read = texts(txt);
    check(archive ? txt.saveDomain("ui") : txt.saveDomainToText("ui"));
    reset(txt);
    if (archive)
        txt.loadDomain("ui");
    else
        txt.loadDomainFromText("ui");
    check(texts(txt) == read);
    return 0;
}
