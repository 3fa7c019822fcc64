/*
 * Tests the code point encoder and decoder for UTF-8, UTF-16 and UTF-32 in both byte orders, plus
 * a one-byte System encoding. Two wrappers adapt std::string to the pointer-range API: Decode
 * reports success, bytes consumed and code point, and Encode writes into a fixed buffer capped at
 * a chosen room so tests can force short output. The final test round-trips boundary code points
 * through every Unicode encoding.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/TextEncoding.h"

namespace
{

struct Decoding
{
    bool ok;
    int32_t consumed;
    uint32_t codePoint;
};

Decoding Decode(const std::string& bytes, TextEncoding encoding)
{
    // Sentinels make any field the decoder leaves untouched stand out.
    Decoding result{false, -1, 0xDEADBEEF};
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    result.ok = DecodeCodePoint(data, data + bytes.size(), &result.consumed, &result.codePoint, encoding);
    return result;
}

struct Encoding
{
    bool ok;
    std::string bytes;
};

Encoding Encode(uint32_t codePoint, TextEncoding encoding, int32_t room = 8)
{
    uint8_t out[8] = {};
    int32_t produced = -1;
    // Room caps the end pointer below the 8-byte buffer to test short output.
    const bool ok = EncodeCodePoint(out, out + room, &produced, codePoint, encoding);
    // Built from the reported count; the too-small case shows a failed encode reporting 0.
    return {ok, std::string(reinterpret_cast<const char*>(out), produced)};
}

}  // namespace

TEST(TextEncoding, DecodeUtf8)
{
    struct Case
    {
        std::string bytes;
        bool ok;
        int32_t consumed;
        uint32_t codePoint;
    };
    // Failures consume one byte; empty input consumes none.
    const Case cases[] = {
        {"A", true, 1, 0x41},
        {"\xE2\x82\xAC", true, 3, 0x20AC},
        {"\xE2\x82", false, 1, 0},
        {"\x80", false, 1, 0},
        {"\xC3\xA9", true, 2, 0xE9},
        {"\xF0\x9F\x98\x80", true, 4, 0x1F600},
        {"\xF8\x80\x80\x80\x80", false, 1, 0},
        {"\xFF", false, 1, 0},
        {"", false, 0, 0},
    };
    for (const Case& c : cases)
    {
        const Decoding d = Decode(c.bytes, TextEncoding::Utf8);
        EXPECT_EQ(d.ok, c.ok) << c.bytes;
        EXPECT_EQ(d.consumed, c.consumed) << c.bytes;
        // The code point is compared only on success.
        if (c.ok)
        {
            EXPECT_EQ(d.codePoint, c.codePoint) << c.bytes;
        }
    }
}

TEST(TextEncoding, DecodeUtf16AndUtf32)
{
    Decoding d = Decode(std::string("\x3D\xD8\x00\xDE", 4), TextEncoding::Utf16LE);
    EXPECT_TRUE(d.ok);
    EXPECT_EQ(d.codePoint, 0x1F600u);
    EXPECT_EQ(d.consumed, 4);

    // A lone high surrogate at the end fails but consumes its two bytes.
    d = Decode(std::string("\xD8\x3D", 2), TextEncoding::Utf16BE);
    EXPECT_FALSE(d.ok);
    EXPECT_EQ(d.consumed, 2);

    d = Decode(std::string("\x20\xAC", 2), TextEncoding::Utf16BE);
    EXPECT_TRUE(d.ok);
    EXPECT_EQ(d.codePoint, 0x20ACu);

    // One byte is too short for a UTF-16 unit, so decoding fails with nothing consumed; three
    // bytes for UTF-32 behave the same.
    d = Decode("a", TextEncoding::Utf16LE);
    EXPECT_FALSE(d.ok);
    EXPECT_EQ(d.consumed, 0);

    // A high surrogate followed by a non-surrogate is combined unchecked, without overflow traps.
    d = Decode(std::string("\xD8\x00\x00\x41", 4), TextEncoding::Utf16BE);
    EXPECT_TRUE(d.ok);
    EXPECT_EQ(d.consumed, 4);

    d = Decode(std::string("\x00\x01\x02\x03", 4), TextEncoding::Utf32BE);
    EXPECT_TRUE(d.ok);
    EXPECT_EQ(d.codePoint, 0x00010203u);
    d = Decode(std::string("\x03\x02\x01\x00", 4), TextEncoding::Utf32LE);
    EXPECT_EQ(d.codePoint, 0x00010203u);
    d = Decode(std::string("\x00\x01\x02", 3), TextEncoding::Utf32LE);
    EXPECT_FALSE(d.ok);
    EXPECT_EQ(d.consumed, 0);
}

TEST(TextEncoding, SystemEncodingIsByteForCodePoint)
{
    // System maps each byte straight to the same code point.
    const Decoding d = Decode("\xE9", TextEncoding::System);
    EXPECT_TRUE(d.ok);
    EXPECT_EQ(d.codePoint, 0xE9u);
    EXPECT_EQ(d.consumed, 1);
    EXPECT_FALSE(Decode("", TextEncoding::System).ok);

    EXPECT_EQ(Encode(0xE9, TextEncoding::System).bytes, "\xE9");
    // 0x20AC, too big for a byte, becomes '?', but 0x10000 fails outright.
    EXPECT_EQ(Encode(0x20AC, TextEncoding::System).bytes, "?");
    EXPECT_FALSE(Encode(0x10000, TextEncoding::System).ok);
    EXPECT_FALSE(Encode(0x41, TextEncoding::System, 0).ok);
}

TEST(TextEncoding, EncodeUtf8)
{
    EXPECT_EQ(Encode(0x41, TextEncoding::Utf8).bytes, "A");
    EXPECT_EQ(Encode(0xE9, TextEncoding::Utf8).bytes, "\xC3\xA9");
    EXPECT_EQ(Encode(0x20AC, TextEncoding::Utf8).bytes, "\xE2\x82\xAC");
    EXPECT_EQ(Encode(0x10FFFF, TextEncoding::Utf8).bytes, "\xF4\x8F\xBF\xBF");
    // 0x10FFFF needs four bytes, so room 3 fails and nothing is reported written.
    const Encoding tooSmall = Encode(0x10FFFF, TextEncoding::Utf8, 3);
    EXPECT_FALSE(tooSmall.ok);
    EXPECT_TRUE(tooSmall.bytes.empty());
    EXPECT_FALSE(Encode(0x200000, TextEncoding::Utf8).ok);
}

TEST(TextEncoding, EncodeUtf16AndUtf32)
{
    EXPECT_EQ(Encode(0x1F600, TextEncoding::Utf16LE).bytes, std::string("\x3D\xD8\x00\xDE", 4));
    EXPECT_EQ(Encode(0x1F600, TextEncoding::Utf16BE).bytes, std::string("\xD8\x3D\xDE\x00", 4));
    EXPECT_EQ(Encode(0x41, TextEncoding::Utf16BE).bytes, std::string("\x00\x41", 2));
    // A surrogate pair needs four bytes.
    EXPECT_FALSE(Encode(0x1F600, TextEncoding::Utf16LE, 3).ok);
    EXPECT_FALSE(Encode(0x110000, TextEncoding::Utf16LE).ok);
    EXPECT_EQ(Encode(0x1F600, TextEncoding::Utf32LE).bytes, std::string("\x00\xF6\x01\x00", 4));
    EXPECT_EQ(Encode(0x1F600, TextEncoding::Utf32BE).bytes, std::string("\x00\x01\xF6\x00", 4));
    EXPECT_FALSE(Encode(0x41, TextEncoding::Utf32BE, 3).ok);
    // An encoding value of 0 is rejected.
    EXPECT_FALSE(Encode(0x41, static_cast<TextEncoding>(0)).ok);
}

TEST(TextEncoding, RoundTripsEveryEncoding)
{
    for (TextEncoding encoding : {TextEncoding::Utf8, TextEncoding::Utf16LE, TextEncoding::Utf16BE,
                                  TextEncoding::Utf32LE, TextEncoding::Utf32BE})
        for (uint32_t codePoint : {0x1u, 0x7Fu, 0x80u, 0x7FFu, 0x800u, 0xFFFFu, 0x10000u, 0x10FFFFu})
        {
            const Encoding e = Encode(codePoint, encoding);
            // ASSERT stops this test at the first failed encode.
            ASSERT_TRUE(e.ok);
            const Decoding d = Decode(e.bytes, encoding);
            EXPECT_TRUE(d.ok);
            EXPECT_EQ(d.codePoint, codePoint);
            // Decoding must consume exactly the bytes encoding produced.
            EXPECT_EQ(d.consumed, static_cast<int32_t>(e.bytes.size()));
        }
}
