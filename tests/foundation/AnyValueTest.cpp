/*
 * Exercises AnyValue, which holds one value tagged with its TypeRegistry type id in a storage
 * block. For String it also keeps a clone routine. Set either rewrites the block or replaces it,
 * Get succeeds only on a matching type id, and Copy produces an independent value.
 */
#include "foundation/AnyValue.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace
{

TEST(AnyValueTest, EmptyValueHoldsNothingAndGetFails)
{
    AnyValue value;
    EXPECT_FALSE(value.HasValue());
    EXPECT_EQ(value.TypeId(), -1);
    EXPECT_EQ(value.GetCloneRoutine(), nullptr);
    EXPECT_EQ(value.StorageSize(), 0);
    int out = 5;
    // A failed Get leaves the output untouched, so it still holds 5.
    EXPECT_FALSE(value.Get(out));
    EXPECT_EQ(out, 5);
    // Destroy on an empty value is allowed and leaves it empty.
    value.Destroy();
    EXPECT_FALSE(value.HasValue());
}

TEST(AnyValueTest, SameSizeReusesTheBlockAndAnotherTypeReplacesIt)
{
    AnyValue value;
    value.Set(7);
    const void* block = value.Storage();
    EXPECT_EQ(value.StorageSize(), 4);
    value.Set(9);
    EXPECT_EQ(value.Storage(), block) << "a second int is written in place";

    float asFloat = 0;
    // float has the same 4-byte size as int, but its type id differs, so Get fails.
    EXPECT_FALSE(value.Get(asFloat)) << "the type id decides, not the size";
    value.Set(2.5f);
    EXPECT_EQ(value.StorageSize(), 4);
    EXPECT_TRUE(value.Get(asFloat));
    EXPECT_EQ(asFloat, 2.5f);
    int asInt = 0;
    EXPECT_FALSE(value.Get(asInt));

    value.Set(String("text that needs its own heap block"));
    EXPECT_EQ(value.TypeId(), TypeRegistry::TypeId<String>());
    // The clone routine is what lets copies duplicate the text, not share it.
    EXPECT_EQ(value.GetCloneRoutine(), &AnyValue::CloneString);
    EXPECT_EQ(value.StorageSize(), static_cast<int32_t>(sizeof(String)));
    String text;
    ASSERT_TRUE(value.Get(text));
    EXPECT_EQ(text, "text that needs its own heap block");

    // Back to a plain value: the string is destroyed (the sanitizer run catches a leak here).
    value.Set(true);
    EXPECT_EQ(value.StorageSize(), 1);
    bool flag = false;
    EXPECT_TRUE(value.Get(flag));
    EXPECT_TRUE(flag);
}

TEST(AnyValueTest, CopiesAreIndependentAndCarryTheCloneRoutine)
{
    AnyValue original;
    original.StoreString("first");
    AnyValue copy(original);
    AnyValue copyOfCopy;
    copyOfCopy.Set(3);
    copyOfCopy.Copy(copy);
    EXPECT_EQ(copyOfCopy.TypeId(), original.TypeId());
    EXPECT_EQ(copyOfCopy.GetCloneRoutine(), original.GetCloneRoutine());

    original.StoreString("changed");
    String text;
    ASSERT_TRUE(copyOfCopy.Get(text));
    EXPECT_EQ(text, "first");
    ASSERT_TRUE(copy.Get(text));
    EXPECT_EQ(text, "first");

    AnyValue empty;
    copy.Copy(empty);
    EXPECT_FALSE(copy.HasValue());

    // Copy from itself must not destroy the source before reading it.
    copyOfCopy.Copy(copyOfCopy);
    ASSERT_TRUE(copyOfCopy.Get(text)) << "copying a value onto itself keeps it";
    EXPECT_EQ(text, "first");
}

TEST(AnyValueTest, StoringAValueHeldByItselfIsSafe)
{
    AnyValue value;
    value.StoreString("self");
    String held;
    ASSERT_TRUE(value.Get(held));
    value.Set(held);
    // The argument points into the block that Set is about to replace.
    value.Set(*static_cast<const String*>(value.Storage()));
    ASSERT_TRUE(value.Get(held));
    EXPECT_EQ(held, "self");
}

}  // namespace
