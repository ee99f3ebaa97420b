// Hive files of the registry store under arbitrary bytes (either form). A
// text that parses writes a text that parses back to the same text, and the
// store answers for the hive file without error.
#include <string>

#include "fuzz/FuzzInput.h"
#include "platform/win/Registry.h"
#include "platform/win/RegistryHive.h"

namespace {

using fuzzinput::check;

const fuzzinput::Folder& folder()
{
    static const fuzzinput::Folder f("registry");
    win::setRegistryStoreRoot(f.path().string());
    return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    win::hive::Key root;
    if (!win::hive::parse(text, root)) return 0;
    const std::string once = win::hive::serialize(root);
    win::hive::Key back;
    check(win::hive::parse(once, back));
    check(win::hive::serialize(back) == once);

    // The same bytes as a hive file, read and changed through the store.
    fuzzinput::writeBytes(folder().file("current_user.reg"), data, size);
    win::RegKeyInfo info;
    check(win::regQueryInfoKey(win::RegKey::root(win::RegRoot::CurrentUser), info) ==
          win::RegStatus::Ok);
    check(info.subKeyCount == root.subKeys.size());
    check(win::regSetDword(win::RegKey::root(win::RegRoot::CurrentUser), "fuzz", 1) ==
          win::RegStatus::Ok);
    return 0;
}
