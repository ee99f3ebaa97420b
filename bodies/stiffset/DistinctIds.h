#pragma once

#include <string>
#include <vector>

namespace Rb {
namespace detail {

// The ids of one check of bodies for repeats, held by address (the bodies
// outlive the check), sorted; its room is kept per thread between checks.
class DistinctIds {
public:
    // Starts a check: the thread's list, emptied.
    static DistinctIds& fresh();
    // False when an equal id was added already in this check.
    bool add(const std::string& id);

private:
    std::vector<const std::string*> _ids;
};

}  // namespace detail
}  // namespace Rb
