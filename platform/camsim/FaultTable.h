#pragma once

#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/camsim/Status.h"

namespace camsim {

// Injected failures: the next `count` calls of a named function (the camera
// SDK's function names) fail with `code`. Thread-safe.
class FaultTable {
public:
    void failNext(const std::string& function, int count, int code);
    // True, with the code, when this call of `function` is to fail.
    bool take(std::string_view function, int& code);
    void clear();

private:
    struct Fault {
        int count;
        int code;
    };
    std::mutex _m;
    std::map<std::string, Fault, std::less<>> _faults;  // found by any text of a name
};

}  // namespace camsim
