/*
 * Finds repeated ids by binary search in a per-thread list of addresses sorted by text; a new
 * fresh() on the same thread ends the check before it.
 */
#include "bodies/stiffset/DistinctIds.h"

#include <algorithm>

namespace Rb {
namespace detail {

DistinctIds& DistinctIds::fresh()
{
    thread_local DistinctIds ids;
    ids._ids.clear();
    return ids;
}

bool DistinctIds::add(const std::string& id)
{
    const auto at =
        std::lower_bound(_ids.begin(), _ids.end(), &id,
                         [](const std::string* a, const std::string* b) { return *a < *b; });
    if (at != _ids.end() && **at == id) return false;
    _ids.insert(at, &id);
    return true;
}

}  // namespace detail
}  // namespace Rb
