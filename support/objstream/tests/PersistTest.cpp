/*
 * Checks the instance counter of ost::BaseObject and the registry of names and factories behind
 * ost::TypeManager, using one small subclass and one factory function. The registry is reached
 * through static calls and is shared by the tests in a process, so a test that registers names
 * also takes them out again. The helpers reduce a refused call to its expected message and a
 * lookup to a yes or no.
 */
#include "support/objstream/Persist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/objstream/ObjStreamError.h"
#include "testing/TestSupport.h"

namespace {

class Counted : public ost::BaseObject {
public:
    const std::string& getClassName() const override
    {
        static const std::string name("Counted");
        return name;
    }
    const std::string& getFullyQualifiedName() const override
    {
        static const std::string name("persisttest::Counted");
        return name;
    }

protected:
    bool write(ost::Engine&) const override { return true; }
    bool read(ost::Engine&) override { return true; }
};

// Has the signature the registry expects of a factory. The raw pointer belongs to whoever asked
// for the object, so the tests wrap it in a unique_ptr.
ost::BaseObject* makeCounted()
{
    return new Counted;
}

template <class F>
void expectObjStreamError(F&& f, const std::string& msg)
{
    testsupport::expectError<ost::ObjStreamError>(std::forward<F>(f), msg);
}

bool registered(const std::string& name)
{
    std::vector<std::string> names;
    ost::TypeManager::getRegistredFullyQualifiedNameColl(names);
    return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

TEST(PersistTest, InstanceCountFollowsConstructionAndDestruction)
{
    // Other objects may already be alive in the process, so the test compares against this
    // baseline and not against zero.
    const unsigned long before = ost::BaseObject::getNbInstancesOfBaseObject();
    {
        Counted a;
        auto b = std::make_unique<Counted>();
        EXPECT_EQ(ost::BaseObject::getNbInstancesOfBaseObject(), before + 2);
        // Copy construction must raise the count too, because the copy's destructor lowers it:
        // three objects go at the closing brace and the count must then be back at before.
        Counted c(a);
        EXPECT_EQ(ost::BaseObject::getNbInstancesOfBaseObject(), before + 3);
    }
    EXPECT_EQ(ost::BaseObject::getNbInstancesOfBaseObject(), before);
}

TEST(PersistTest, CreateInstanceUsesTheRegisteredFactory)
{
    ost::TypeManager::add("persisttest::Create", &makeCounted);
    std::unique_ptr<ost::BaseObject> made(
        ost::TypeManager::createInstanceOf("persisttest::Create"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getClassName(), "Counted");
    ost::TypeManager::remove("persisttest::Create");
    EXPECT_FALSE(registered("persisttest::Create"));
}

TEST(PersistTest, RefusedCallsLeaveTheRegistryAsItWas)
{
    ost::TypeManager::add("persisttest::Twice", &makeCounted);
    expectObjStreamError([] { ost::TypeManager::add("persisttest::Twice", &makeCounted); },
                         "Already registered className persisttest::Twice");
    // The refused second add must not have disturbed the first entry, so the name still creates
    // objects.
    std::unique_ptr<ost::BaseObject> made(ost::TypeManager::createInstanceOf("persisttest::Twice"));
    EXPECT_NE(made, nullptr);
    ost::TypeManager::remove("persisttest::Twice");

    expectObjStreamError([] { ost::TypeManager::add("persisttest::Null", nullptr); },
                         "Can't register className persisttest::Null, NULL function pointer "
                         "associated");
    EXPECT_FALSE(registered("persisttest::Null"));

    expectObjStreamError([] { ost::TypeManager::remove("persisttest::Nobody"); },
                         "Can't remove registered className persisttest::Nobody, not found");
    expectObjStreamError([] { ost::TypeManager::createInstanceOf("persisttest::Nobody"); },
                         "Can't find registered className persisttest::Nobody, can't create object");
}

TEST(PersistTest, NamesComeInAscendingOrderAfterExistingOnes)
{
    // Added in descending order, so that a listing in insertion order would fail the checks below.
    ost::TypeManager::add("persisttest::Zeta", &makeCounted);
    ost::TypeManager::add("persisttest::Alpha", &makeCounted);
    std::vector<std::string> names{"kept"};
    ost::TypeManager::getRegistredFullyQualifiedNameColl(names);
    // Removed ahead of the first ASSERT, which leaves the test on failure and would otherwise keep
    // both names registered for later tests.
    ost::TypeManager::remove("persisttest::Zeta");
    ost::TypeManager::remove("persisttest::Alpha");

    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ(names.front(), "kept");
    EXPECT_TRUE(std::is_sorted(names.begin() + 1, names.end()));
    const auto alpha = std::find(names.begin(), names.end(), "persisttest::Alpha");
    const auto zeta = std::find(names.begin(), names.end(), "persisttest::Zeta");
    ASSERT_NE(alpha, names.end());
    ASSERT_NE(zeta, names.end());
    EXPECT_LT(alpha, zeta);
}

TEST(PersistTest, RegistrationLastsAsLongAsItsObjectAndCanBeRepeated)
{
    // The second round registers the same name again, which would raise the duplicate error if the
    // first Registration had left it behind.
    for (int round = 0; round < 2; ++round) {
        {
            ost::TypeManager::Registration registration("persisttest::Scoped", &makeCounted);
            EXPECT_TRUE(registered("persisttest::Scoped"));
        }
        EXPECT_FALSE(registered("persisttest::Scoped"));
    }
}
