/*
 * Keeps a count of failures still to inject per function name, which each matching take() uses up,
 * and gives status codes their texts. One mutex guards the table.
 */
#include "platform/camsim/FaultTable.h"

namespace camsim {

const char* statusText(Status s)
{
    switch (s) {
        case Status::Ok:
            return "ok";
        case Status::InvalidArgument:
            return "invalid argument";
        case Status::OutOfRange:
            return "value out of range";
        case Status::NotPresent:
            return "not present on the camera";
        case Status::Busy:
            return "camera busy";
        case Status::NotStreaming:
            return "not streaming";
        case Status::Timeout:
            return "time-out";
        case Status::Unplugged:
            return "camera unplugged";
    }
    return "unknown status";
}

void FaultTable::failNext(const std::string& function, int count, int code)
{
    std::lock_guard<std::mutex> lock(_m);
    // A new count replaces what is left of the old one; 0 or less cancels it.
    if (count <= 0)
        _faults.erase(function);
    else
        _faults[function] = Fault{count, code};
}

bool FaultTable::take(std::string_view function, int& code)
{
    std::lock_guard<std::mutex> lock(_m);
    const auto it = _faults.find(function);
    if (it == _faults.end()) return false;
    // Copied before the entry may be erased; without an entry, code stays untouched.
    code = it->second.code;
    // Erasing at 0 keeps every stored count positive.
    if (--it->second.count == 0) _faults.erase(it);
    return true;
}

void FaultTable::clear()
{
    std::lock_guard<std::mutex> lock(_m);
    _faults.clear();
}

}  // namespace camsim
