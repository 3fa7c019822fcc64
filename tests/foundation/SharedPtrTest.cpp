/*
 * Exercises a reference-counted owning pointer and an uncounted handle that can mint new counted
 * references. Counted objects bump a caller-owned integer when destroyed, so each test reads
 * deletions from that integer. Derived bumps it a second time, so a count of two proves deletion
 * went through the virtual destructor.
 */
#include <gtest/gtest.h>

#include "foundation/SharedPtr.h"

namespace
{

struct Counted
{
    explicit Counted(int* deaths) : deaths(deaths) {}
    virtual ~Counted() { ++*deaths; }
    int* deaths;
};

struct Derived : Counted
{
    using Counted::Counted;
    ~Derived() override { ++*deaths; }
};

}  // namespace

TEST(SharedPtr, NullHasNoCount)
{
    SharedPtr<Counted> null(nullptr);
    SharedPtr<Counted> copy(null);
    // A null pointer reports a count of 0 even after copying, and releasing the copy leaves the
    // original null.
    EXPECT_EQ(copy.UseCount(), 0);
    copy.Release();
    EXPECT_EQ(null.Get(), nullptr);
}

TEST(SharedPtr, LastReleaseDeletes)
{
    int deaths = 0;
    SharedPtr<Counted> a(new Derived(&deaths));
    SharedPtr<Counted> b(a);
    EXPECT_EQ(a.UseCount(), 2);
    a.Release();
    EXPECT_EQ(deaths, 0);
    // Release drops this reference and nulls the pointer while the other copy keeps the object.
    EXPECT_EQ(a.Get(), nullptr);
    b.Release();
    EXPECT_EQ(deaths, 2);  // the virtual destructor ran
}

TEST(SharedPtr, AssignReleasesTheOldObject)
{
    int deaths = 0;
    SharedPtr<Counted> a(new Counted(&deaths));
    SharedPtr<Counted> b(new Counted(&deaths));
    a = b;
    // Assigning over a sole owner deletes its old object at once.
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(b.UseCount(), 2);
    a = a;  // self-assignment of a shared reference keeps it alive
    EXPECT_EQ(b.UseCount(), 2);
    SharedPtr<Counted> c(std::move(a));
    EXPECT_EQ(b.UseCount(), 2);
    EXPECT_EQ(a.Get(), nullptr);
    c.Release();
    b.Release();
    EXPECT_EQ(deaths, 2);
}

TEST(SharedPtr, SelfAssignmentOfTheLastReferenceKeepsTheObject)
{
    int deaths = 0;
    SharedPtr<Counted> a(new Counted(&deaths));
    // Self-assignment of the last reference must not let the count touch zero; the object survives
    // with count 1.
    a.Assign(a);
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(a.UseCount(), 1);
}

TEST(UncountedPtr, HandsOutCountedReferencesWithoutHoldingOne)
{
    int deaths = 0;
    UncountedPtr<Counted> handle;
    EXPECT_EQ(handle.Share().Get(), nullptr);
    {
        SharedPtr<Counted> owner(new Counted(&deaths));
        // Building the handle from an owner leaves the count at 1; only Share adds a reference.
        handle = UncountedPtr<Counted>(owner);
        EXPECT_EQ(owner.UseCount(), 1);
        SharedPtr<Counted> shared = handle.Share();
        EXPECT_EQ(shared.Get(), owner.Get());
        EXPECT_EQ(owner.UseCount(), 2);
        owner.Release();
        EXPECT_EQ(deaths, 0);  // the handed-out reference keeps it alive
        EXPECT_EQ(shared.UseCount(), 1);
    }
    EXPECT_EQ(deaths, 1);  // the handle kept nothing alive
}
