// Rigid-body file reader under arbitrary bytes. Every failure must be a
// StiffsetError and give no body; a body read cleanly must keep its
// invariants, and saving it must give a file that reads back to the same
// bytes when saved again.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <list>
#include <string>

#include "bodies/stiffset/Stiffset.h"
#include "bodies/stiffset/StiffsetError.h"
#include "fuzz/FuzzLogging.h"

namespace {

const char* const kFiles[] = {"input.rb", "once.rb", "twice.rb"};

// A folder of this process's own, in memory where the machine has one;
// removed at exit.
struct Folder {
    std::string path;
    Folder()
    {
        path = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        path += "/fuzz-stiffset-XXXXXX";
        if (!::mkdtemp(path.data())) __builtin_trap();
    }
    ~Folder()
    {
        for (const char* file : kFiles) ::unlink((path + "/" + file).c_str());
        ::rmdir(path.c_str());
    }
};

const std::string& folder()
{
    static const Folder folder;
    return folder.path;
}

std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

boost::shared_ptr<Rb::Stiffset> restore(const std::string& path)
{
    try {
        boost::shared_ptr<Rb::Stiffset> body = Rb::Stiffset::restoreStiffset(path);
        if (!body) __builtin_trap();
        return body;
    } catch (const StiffsetError&) {
        return {};
    } catch (...) {
        __builtin_trap();
    }
}

void checkInvariants(const Rb::Stiffset& body)
{
    std::list<int> ids;
    body.getTargetsList(ids);
    if (static_cast<int>(ids.size()) != body.getNbTargets()) __builtin_trap();
    for (int id : ids) {
        double x, y, z;
        body.getTargetPosition(id, x, y, z);
        if (body.hasAngle(id) && !body.hasNormal(id)) __builtin_trap();
        (void)body.getTargetSize(id);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = fuzzlog::discardLogging();
    (void)quiet;
    const std::string input = folder() + "/input.rb";
    {
        std::ofstream out(input, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const auto body = restore(input);
    if (!body) return 0;
    checkInvariants(*body);

    const std::string once = folder() + "/once.rb";
    const std::string twice = folder() + "/twice.rb";
    body->setFilename(once);
    body->save();
    const auto again = restore(once);
    if (!again) __builtin_trap();
    checkInvariants(*again);
    again->setFilename(twice);
    again->save();
    if (slurp(once) != slurp(twice)) __builtin_trap();
    return 0;
}
