#pragma once

// Internal to AdjustStore: the flag operations of the typed lists (MdlColl,
// VarColl), done on their list of parameters. Included by their units only.

#include <list>

#include "bundle/adjuststore/MdlColl.h"
#include "bundle/adjuststore/Parameter.h"

namespace bdl::detail {

// False, with out left as it was, when an element is not a T.
template <class T>
bool fromParamsColl(const ParamsColl& params, std::list<T*>& out)
{
    std::list<T*> typed;
    for (Parameter* p : params) {
        auto* t = dynamic_cast<T*>(p);
        if (!t) return false;
        typed.push_back(t);
    }
    out.swap(typed);
    return true;
}

template <class T>
unsigned int countNbWithFlagOf(const std::list<T*>& coll, unsigned int idx, bool value)
{
    return countNbWithFlag(ParamsColl(coll.begin(), coll.end()), idx, value);
}

template <class T>
void extractWithFlagOf(const std::list<T*>& coll, std::list<T*>& out, unsigned int idx, bool value)
{
    ParamsColl selected;
    extractWithFlag(ParamsColl(coll.begin(), coll.end()), selected, idx, value);
    fromParamsColl(selected, out);  // a selection of Ts
}

template <class T>
void setFlagOf(const std::list<T*>& coll, unsigned int idx, bool value)
{
    setFlag(ParamsColl(coll.begin(), coll.end()), idx, value);
}

}  // namespace bdl::detail
