/*
 * Builds an object from its registered name through the type manager and hands it out as a
 * Parameter.
 */
#include "bundle/adjuststore/Factory.h"

#include <memory>

#include "bundle/adjuststore/AdjustStoreError.h"
#include "bundle/adjuststore/Parameter.h"
#include "support/objstream/Persist.h"

namespace bdl {

Parameter* createInstanceOf(const std::string& className)
{
    std::unique_ptr<ost::BaseObject> object(
        ost::TypeManager::createInstanceOf(("bdl::" + className).c_str()));
    // A null object casts to null as well, so it ends in the same throw.
    auto* parameter = dynamic_cast<Parameter*>(object.get());
    if (!parameter)
        BDL_THROW_NOLOG("Object of type " + className +
                        " are not part of Bundle library and can't be instantiate by this "
                        "container");
    object.release();
    return parameter;
}

}  // namespace bdl
