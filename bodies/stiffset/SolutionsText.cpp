/*
 * Formats solutions as text, body by body, appending to the caller's stream. Identified values
 * follow the order of the body's nominal ids, so the reader pairs them by position: ids 4 7 with
 * solution {12, -1} print 12 under 4 and NoTarget under 7. The solutions need an entry for each of
 * the nbBodies bodies, even an empty one.
 */
#include "bodies/stiffset/SolutionsText.h"

namespace Rb {
namespace detail {

void writeSolutions(std::ostringstream& text, const char* name, std::size_t nbBodies,
                    const std::vector<std::vector<int>>& nominalIds,
                    const std::vector<std::vector<std::vector<int>>>& solutions)
{
    for (std::size_t r = 0; r < nbBodies; ++r) {
        text << " " << name << "Identification for rigid body nb : " << r;
        if (solutions[r].empty())
            text << " No targets"
                 << "\r\n";
        text << "\r\n";
        for (std::size_t s = 0; s < solutions[r].size(); ++s) {
            text << "nominal targets: ";
            for (int id : nominalIds[r]) text << id << " ";
            text << "\r\n"
                 << "   Solution nb : " << s << "\r\n"
                 << "     Identified targets: ";
            for (int e : solutions[r][s]) {
                if (e == -1)
                    text << " NoTarget ";
                else
                    text << e << " ";
            }
            text << "\r\n"
                 << "\n";
        }
        text << "\n";
    }
}

}  // namespace detail
}  // namespace Rb
