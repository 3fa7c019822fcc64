/*
 * Covers small value types: Status results combined through bit 0, a flag set, bit fields spread
 * across arrays of 32-bit words, a resizable byte buffer, and range union. Most cases probe edges:
 * fields crossing a word boundary, zero and oversize widths, overlapping copies and signed zero.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "foundation/BitField.h"
#include "foundation/ByteBuffer.h"
#include "foundation/Range.h"
#include "foundation/Status.h"

TEST(Status, CombineKeepsOnlyTheSuccessBit)
{
    struct Case
    {
        int32_t a, b, expected;
    };
    // The result is 1 only when both inputs have bit 0 set, and other bits are dropped: 3 with 3
    // gives 1, not 3, while 2 with 2 gives 0.
    for (auto [a, b, expected] : {Case{3, 1, 1}, Case{1, 2, 0}, Case{3, 3, 1}, Case{0, 1, 0}, Case{2, 2, 0}})
    {
        Status status(a);
        status.Combine(Status(b));
        EXPECT_EQ(status.Value(), expected) << a << " and " << b;
    }
}

TEST(Status, SuccessIsBitZero)
{
    EXPECT_TRUE(StatusOk.Succeeded());
    EXPECT_TRUE(StatusOkStop.Succeeded());
    EXPECT_TRUE(StatusFail.Failed());
    EXPECT_TRUE(StatusFailStop.Failed());
    // Ok and OkStop both succeed but differ outside bit 0, so Equals tells them apart.
    EXPECT_FALSE(StatusOk.Equals(StatusOkStop));
    EXPECT_EQ(Status::FromBool(true), StatusOk);
    EXPECT_EQ(Status::FromBool(false), StatusFail);
}

TEST(Flags, AddTestRemove)
{
    Flags flags(0x4);
    flags.Add(0x11);
    EXPECT_TRUE(flags.Test(0x10));
    // Test is true when any bit of the mask is set: 0x30 passes through bit 0x10 though 0x20 is
    // clear.
    EXPECT_TRUE(flags.Test(0x30));
    EXPECT_FALSE(flags.Test(0x20));
    flags.Remove(0x14);
    // 0x4 plus 0x11 is 0x15; removing 0x14 leaves 0x1.
    EXPECT_EQ(flags.Bits(), 0x1u);
}

TEST(BitField, FieldStraddlingTwoWords)
{
    uint32_t words[2] = {0xFC000000u, 0x0000003Fu};  // 12 bits at offset 26, all set
    // Offset 26 with width 12 takes bits 26..31 of the first word and bits 0..5 of the second.
    EXPECT_EQ(GetBitField(words, 26, 12), 0xFFFu);
    uint32_t other[2] = {0x03FFFFFFu, 0xFFFFFFC0u};  // everything but that field
    EXPECT_EQ(GetBitField(other, 26, 12), 0u);
    SetBitField(other, 26, 12, 0xABC);
    EXPECT_EQ(GetBitField(other, 26, 12), 0xABCu);
    EXPECT_EQ(other[0] & 0x03FFFFFFu, 0x03FFFFFFu);
    EXPECT_EQ(other[1] & 0xFFFFFFC0u, 0xFFFFFFC0u);
}

TEST(BitField, FieldsWithinOneWordAndWholeWords)
{
    uint32_t words[3] = {0, 0, 0};
    SetBitField(words, 4, 4, 0xFF);  // only the low 4 bits of the value are stored
    EXPECT_EQ(words[0], 0xF0u);
    SetBitField(words, 32, 32, 0xDEADBEEF);
    EXPECT_EQ(GetBitField(words, 32, 32), 0xDEADBEEFu);
    // Offset 60 with width 8 straddles the second and third words.
    SetBitField(words, 60, 8, 0x5A);
    EXPECT_EQ(GetBitField(words, 60, 8), 0x5Au);
    EXPECT_EQ(GetBitField(words, 4, 4), 0xFu);
    EXPECT_EQ(GetBitField(words, 0, 1), 0u);
    // A width of 0 reads as 0.
    EXPECT_EQ(GetBitField(words, 0, 0), 0u);
    // A width above 32 writes nothing; the first word keeps 0xF0.
    SetBitField(words, 0, 33, 1);
    EXPECT_EQ(words[0], 0xF0u);
}

TEST(ByteBuffer, ResizeKeepsTheBlockOnlyWhenTheSizeIsUnchanged)
{
    ByteBuffer buffer;
    EXPECT_EQ(buffer.Data(), nullptr);
    uint8_t* block = buffer.Resize(16);
    // Resizing to the current size returns the same block; size 0 frees and returns null, and a
    // negative size ends at size 0.
    EXPECT_EQ(buffer.Resize(16), block);
    EXPECT_EQ(buffer.Size(), 16);
    EXPECT_EQ(buffer.Resize(0), nullptr);
    EXPECT_EQ(buffer.Size(), 0);
    buffer.Resize(-1);
    EXPECT_EQ(buffer.Size(), 0);
}

TEST(ByteBuffer, AssignCopiesAndBuffersDiffer)
{
    ByteBuffer a;
    ByteBuffer b;
    EXPECT_FALSE(BuffersDiffer(a, b));
    a.Assign("abcd", 4);
    EXPECT_TRUE(BuffersDiffer(a, b));
    b.Assign("abcd", 4);
    EXPECT_FALSE(BuffersDiffer(a, b));
    b.Assign("abce", 4);
    EXPECT_TRUE(BuffersDiffer(a, b));
    ByteBuffer copy(a);
    EXPECT_NE(copy.Data(), a.Data());
    EXPECT_EQ(std::memcmp(copy.Data(), "abcd", 4), 0);
    a.Free();
    EXPECT_EQ(a.Size(), 0);
    EXPECT_EQ(a.Data(), nullptr);
}

TEST(ByteBuffer, AssignFromItsOwnBlock)
{
    ByteBuffer buffer;
    buffer.Assign("abcdef", 6);
    // The source overlaps the buffer's own block, yet the result must be the three bytes that
    // started at offset 2.
    buffer.Assign(buffer.Data() + 2, 3);
    ASSERT_EQ(buffer.Size(), 3);
    EXPECT_EQ(std::memcmp(buffer.Data(), "cde", 3), 0);
    buffer.Assign(buffer.Data(), 3);
    EXPECT_EQ(std::memcmp(buffer.Data(), "cde", 3), 0);
}

TEST(UniteRanges, SmallerStartLargerEnd)
{
    const FloatRange u = UniteRanges({1.0f, 3.0f}, {0.5f, 2.0f});
    EXPECT_EQ(u.start, 0.5f);
    EXPECT_EQ(u.end, 3.0f);
    // -0.0 and 0.0 compare equal, so the clear sign bit shows the tie kept b's start.
    const FloatRange v = UniteRanges({-0.0f, 1.0f}, {0.0f, 1.0f});  // ties take b's
    EXPECT_FALSE(std::signbit(v.start));
}
