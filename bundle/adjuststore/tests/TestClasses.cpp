#include "bundle/adjuststore/tests/TestClasses.h"

#include "support/objstream/Persist.h"

namespace {

ost::BaseObject* createTestObject()
{
    return new bdltest::TestObject;
}

// So that containers can create 3D objects that are not points.
const ost::TypeManager::Registration testObjectRegistration("bdl::TestObject", &createTestObject);

}  // namespace
