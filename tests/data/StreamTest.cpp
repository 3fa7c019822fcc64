/*
 * Checks the memory and file streams through the shared Stream calls: reading in pieces and where
 * end-of-file is set, seeking from each origin and under a base offset, lent buffers, whole-block
 * file reads and writes, the answers given with no open file, path matching for media files, and
 * 16-bit text reads. File cases run inside a TempFolder that is removed when the test ends.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "data/FileStream.h"
#include "data/MemoryStream.h"
#include "data/TempFolder.h"

namespace
{

MemoryStream TenBytes()
{
    MemoryStream stream;
    stream.Buffer() = String::FromBytes("0123456789", 10);
    stream.Open("", Stream::ModeRead);
    return stream;
}

TEST(MemoryStreamTest, ReadsInPiecesAndSetsEofOnlyOnTheReadPastTheEnd)
{
    MemoryStream stream = TenBytes();
    char piece[4] = {};
    EXPECT_EQ(stream.Read(piece, 4), 4);
    EXPECT_EQ(std::string(piece, 4), "0123");
    EXPECT_EQ(stream.Read(piece, 4), 4);
    // Only two bytes remain at position 8, so this read is short but leaves Eof clear. The next
    // read, which gets nothing, sets it, and a seek back clears it.
    EXPECT_EQ(stream.Read(piece, 4), 2);
    EXPECT_EQ(std::string(piece, 2), "89");
    EXPECT_FALSE(stream.Eof());
    EXPECT_EQ(stream.Read(piece, 4), 0);
    EXPECT_TRUE(stream.Eof());
    EXPECT_TRUE(stream.Seek(0, Stream::SeekStart));
    EXPECT_FALSE(stream.Eof());
    EXPECT_EQ(stream.Tell(), 0);
}

TEST(MemoryStreamTest, SeekKeepsWithinTheBufferFromEveryOrigin)
{
    struct Case
    {
        int32_t start, offset, origin;
        bool ok;
        int32_t position;
    };
    // Each case starts at position 3 of ten bytes, and valid positions run from 0 to 10.
    // SeekCurrent by 4 gives 7. SeekCurrent by -4 would give -1 and SeekEnd by 1 would give 11, so
    // both are refused and the position stays 3. The bare origin 7 is expected to act like
    // SeekEnd.
    const Case cases[] = {
        {3, 10, Stream::SeekStart, true, 10},   {3, 11, Stream::SeekStart, false, 3},
        {3, -1, Stream::SeekStart, false, 3},   {3, 4, Stream::SeekCurrent, true, 7},
        {3, -4, Stream::SeekCurrent, false, 3}, {3, 8, Stream::SeekCurrent, false, 3},
        {3, -2, Stream::SeekEnd, true, 8},      {3, 0, 7, true, 10},
        {3, 1, Stream::SeekEnd, false, 3},
    };
    for (const Case& c : cases)
    {
        MemoryStream stream = TenBytes();
        ASSERT_TRUE(stream.Seek(c.start, Stream::SeekStart));
        EXPECT_EQ(stream.Seek(c.offset, c.origin), c.ok) << c.offset << " from " << c.origin;
        EXPECT_EQ(stream.Tell(), c.position) << c.offset << " from " << c.origin;
    }
}

TEST(MemoryStreamTest, BaseOffsetShiftsTellAndSeek)
{
    MemoryStream stream = TenBytes();
    // With base 100, Tell and Seek use positions 100 to 110 while reads use buffer indexes 0 to 9.
    // Seek(104) reads '4', and 99 lies below the base, so it is refused and the position stays
    // 105.
    stream.SetBaseOffset(100);
    EXPECT_TRUE(stream.Seek(104, Stream::SeekStart));
    EXPECT_EQ(stream.Tell(), 104);
    char c = 0;
    EXPECT_EQ(stream.Read(&c, 1), 1);
    EXPECT_EQ(c, '4');
    EXPECT_FALSE(stream.Seek(99, Stream::SeekStart));
    EXPECT_EQ(stream.Tell(), 105);
    EXPECT_TRUE(stream.Seek(110, Stream::SeekStart));
    EXPECT_FALSE(stream.Seek(111, Stream::SeekStart));
}

TEST(MemoryStreamTest, ReadsLentBytesInPlaceAndRefusesWrites)
{
    static const char bytes[] = "lent";
    MemoryStream stream;
    stream.Buffer().Lend(bytes, 4);
    stream.Open("ignored", Stream::ModeRead);
    EXPECT_TRUE(stream.Buffer().IsLent());
    EXPECT_EQ(stream.Size(), 4);
    char out[4];
    EXPECT_EQ(stream.Read(out, 4), 4);
    EXPECT_EQ(std::memcmp(out, "lent", 4), 0);
    EXPECT_EQ(stream.Write("x", 1), 0);
}

TEST(FileStreamTest, ReadsWholeBlocksOnly)
{
    TempFolder folder;
    const std::string path = folder.Write("five.bin", "abcde");
    FileStream stream;
    ASSERT_TRUE(stream.Open(path.c_str(), Stream::ModeRead));
    EXPECT_EQ(stream.Size(), 5);
    char buffer[8] = {};
    // FileStream Read and Write count whole blocks of the given size, not bytes. Reading 3 of 5
    // bytes gives 1, asking for 8 gives 0 and sets Eof, and seeking 2 before the end leaves
    // exactly one 2-byte block.
    EXPECT_EQ(stream.Read(buffer, 3), 1);
    EXPECT_EQ(stream.Tell(), 3);
    EXPECT_TRUE(stream.Seek(0, Stream::SeekStart));
    EXPECT_EQ(stream.Read(buffer, 8), 0) << "only 5 bytes are left";
    EXPECT_TRUE(stream.Eof());
    EXPECT_TRUE(stream.Seek(-2, Stream::SeekEnd));
    EXPECT_EQ(stream.Read(buffer, 2), 1);
    EXPECT_EQ(std::string(buffer, 2), "de");
}

TEST(FileStreamTest, WritesAndReadsBack)
{
    TempFolder folder;
    const std::string path = folder / "out.bin";
    {
        FileStream out;
        ASSERT_TRUE(out.Open(path.c_str(), Stream::ModeWrite));
        EXPECT_EQ(out.Write("hello", 5), 1);
    }
    FileStream in;
    ASSERT_TRUE(in.Open(path.c_str(), Stream::ModeRead));
    char buffer[5];
    EXPECT_EQ(in.Read(buffer, 5), 1);
    EXPECT_EQ(std::string(buffer, 5), "hello");
}

TEST(FileStreamTest, WithoutAHandleEveryCallGivesItsEmptyAnswer)
{
    TempFolder folder;
    FileStream stream;
    // Both opens fail, one on a missing file and one on the folder itself, so no handle is held
    // and each call below gives its empty answer.
    EXPECT_FALSE(stream.Open((folder / "missing.bin").c_str(), Stream::ModeRead));
    EXPECT_FALSE(stream.Open(folder.Path().string().c_str(), Stream::ModeRead | Stream::ModeWrite));
    char c;
    EXPECT_EQ(stream.Tell(), -1);
    EXPECT_EQ(stream.Size(), 0);
    EXPECT_FALSE(stream.Seek(0, Stream::SeekStart));
    EXPECT_TRUE(stream.Eof());
    EXPECT_EQ(stream.Read(&c, 1), 0);
    EXPECT_EQ(stream.Write(&c, 1), 0);
    stream.Close();
}

TEST(FileStreamTest, OpensMediaPathsWithBackslashesAndOtherLetterCase)
{
    TempFolder folder;
    folder.Write("Media/Fonts/Sylfaen.fs", "font");
    FileStream stream;
    // The file was written as Media/Fonts/Sylfaen.fs; backslashes and different letter case must
    // still find it.
    const std::string asWritten = folder.Path().string() + "\\media\\FONTS/sylfaen.FS";
    ASSERT_TRUE(stream.Open(asWritten.c_str(), Stream::ModeRead));
    EXPECT_EQ(stream.Size(), 4);
}

}  // namespace

#include "foundation/WideString.h"

namespace
{

TEST(StreamTest, ReadWideStringReadsLowByteFirstUnits)
{
    MemoryStream stream;
    // The six bytes are three 16-bit units stored low byte first: H, i and U+20AC. Reading 0 units
    // returns 0 and leaves an empty string that is still terminated.
    stream.Buffer() = String::FromBytes("H\0i\0\xAC\x20", 6);
    stream.Open("", Stream::ModeRead);
    WideString text = WideString::FromNarrowText("old");
    EXPECT_NE(stream.ReadWideString(text, 3), 0);
    EXPECT_EQ(text.Length(), 3);
    EXPECT_TRUE(text == u"Hi\u20AC");
    EXPECT_EQ(stream.ReadWideString(text, 0), 0);
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_EQ(text.Text()[0], u'\0');
}

}  // namespace
