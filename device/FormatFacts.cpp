/*
 * Answers format questions by walking small constant tables in order and returning the first
 * match, with a fixed default when nothing matches: D3DFMT_UNKNOWN for parsing, false for alpha,
 * zero bits, an all-zero layout, or an "Unknown ..." text for names. The tables are independent,
 * so a format can appear in one and not in another; a new format has to be added to each table
 * that should know it. The multisample, vertex-processing and present-interval names come from
 * switches or range checks instead, and each call builds a new String.
 */
#include "device/FormatFacts.h"

#include <array>
#include <cstring>

namespace
{

// A format paired with one spelling of its name; used by both the parse table and the name table.
struct NamedFormat
{
    D3DFORMAT format;
    const char* name;
};

// The names description files may use for a format, in the order they are tried.
constexpr NamedFormat kParsableFormats[] = {
    {D3DFMT_R8G8B8, "D3DFMT_R8G8B8"},     {D3DFMT_A8R8G8B8, "D3DFMT_A8R8G8B8"},
    {D3DFMT_X8R8G8B8, "D3DFMT_X8R8G8B8"}, {D3DFMT_R5G6B5, "D3DFMT_R5G6B5"},
    {D3DFMT_X1R5G5B5, "D3DFMT_X1R5G5B5"}, {D3DFMT_A1R5G5B5, "D3DFMT_A1R5G5B5"},
    {D3DFMT_A4R4G4B4, "D3DFMT_A4R4G4B4"},
};

// Every Direct3D 9 format with its identifier minus the "D3DFMT_" prefix.
constexpr NamedFormat kFormatNames[] = {
    {D3DFMT_UNKNOWN, "UNKNOWN"},
    {D3DFMT_R8G8B8, "R8G8B8"},
    {D3DFMT_A8R8G8B8, "A8R8G8B8"},
    {D3DFMT_X8R8G8B8, "X8R8G8B8"},
    {D3DFMT_R5G6B5, "R5G6B5"},
    {D3DFMT_X1R5G5B5, "X1R5G5B5"},
    {D3DFMT_A1R5G5B5, "A1R5G5B5"},
    {D3DFMT_A4R4G4B4, "A4R4G4B4"},
    {D3DFMT_R3G3B2, "R3G3B2"},
    {D3DFMT_A8, "A8"},
    {D3DFMT_A8R3G3B2, "A8R3G3B2"},
    {D3DFMT_X4R4G4B4, "X4R4G4B4"},
    {D3DFMT_A2B10G10R10, "A2B10G10R10"},
    {D3DFMT_A8B8G8R8, "A8B8G8R8"},
    {D3DFMT_X8B8G8R8, "X8B8G8R8"},
    {D3DFMT_G16R16, "G16R16"},
    {D3DFMT_A2R10G10B10, "A2R10G10B10"},
    {D3DFMT_A16B16G16R16, "A16B16G16R16"},
    {D3DFMT_A8P8, "A8P8"},
    {D3DFMT_P8, "P8"},
    {D3DFMT_L8, "L8"},
    {D3DFMT_A8L8, "A8L8"},
    {D3DFMT_A4L4, "A4L4"},
    {D3DFMT_V8U8, "V8U8"},
    {D3DFMT_L6V5U5, "L6V5U5"},
    {D3DFMT_X8L8V8U8, "X8L8V8U8"},
    {D3DFMT_Q8W8V8U8, "Q8W8V8U8"},
    {D3DFMT_V16U16, "V16U16"},
    {D3DFMT_A2W10V10U10, "A2W10V10U10"},
    {D3DFMT_UYVY, "UYVY"},
    {D3DFMT_R8G8_B8G8, "R8G8_B8G8"},
    {D3DFMT_YUY2, "YUY2"},
    {D3DFMT_G8R8_G8B8, "G8R8_G8B8"},
    {D3DFMT_DXT1, "DXT1"},
    {D3DFMT_DXT2, "DXT2"},
    {D3DFMT_DXT3, "DXT3"},
    {D3DFMT_DXT4, "DXT4"},
    {D3DFMT_DXT5, "DXT5"},
    {D3DFMT_D16_LOCKABLE, "D16_LOCKABLE"},
    {D3DFMT_D32, "D32"},
    {D3DFMT_D15S1, "D15S1"},
    {D3DFMT_D24S8, "D24S8"},
    {D3DFMT_D24X8, "D24X8"},
    {D3DFMT_D24X4S4, "D24X4S4"},
    {D3DFMT_D16, "D16"},
    {D3DFMT_D32F_LOCKABLE, "D32F_LOCKABLE"},
    {D3DFMT_D24FS8, "D24FS8"},
    {D3DFMT_L16, "L16"},
    {D3DFMT_VERTEXDATA, "VERTEXDATA"},
    {D3DFMT_INDEX16, "INDEX16"},
    {D3DFMT_INDEX32, "INDEX32"},
    {D3DFMT_Q16W16V16U16, "Q16W16V16U16"},
    {D3DFMT_MULTI2_ARGB8, "MULTI2_ARGB8"},
    {D3DFMT_R16F, "R16F"},
    {D3DFMT_G16R16F, "G16R16F"},
    {D3DFMT_A16B16G16R16F, "A16B16G16R16F"},
    {D3DFMT_R32F, "R32F"},
    {D3DFMT_G32R32F, "G32R32F"},
    {D3DFMT_A32B32G32R32F, "A32B32G32R32F"},
    {D3DFMT_CxV8U8, "CxV8U8"},
};

struct FormatBits
{
    D3DFORMAT format;
    std::int32_t bits;
};

// Bits per pixel of each fixed-size format; formats such as DXT1, UYVY, VERTEXDATA and
// MULTI2_ARGB8 have no entry and so read as 0.
constexpr FormatBits kFormatBits[] = {
    {D3DFMT_R3G3B2, 8},
    {D3DFMT_A8, 8},
    {D3DFMT_P8, 8},
    {D3DFMT_L8, 8},
    {D3DFMT_A4L4, 8},
    {D3DFMT_R5G6B5, 16},
    {D3DFMT_X1R5G5B5, 16},
    {D3DFMT_A1R5G5B5, 16},
    {D3DFMT_A4R4G4B4, 16},
    {D3DFMT_A8R3G3B2, 16},
    {D3DFMT_X4R4G4B4, 16},
    {D3DFMT_A8P8, 16},
    {D3DFMT_A8L8, 16},
    {D3DFMT_V8U8, 16},
    {D3DFMT_L6V5U5, 16},
    {D3DFMT_D16_LOCKABLE, 16},
    {D3DFMT_D15S1, 16},
    {D3DFMT_D16, 16},
    {D3DFMT_L16, 16},
    {D3DFMT_INDEX16, 16},
    {D3DFMT_R16F, 16},
    {D3DFMT_CxV8U8, 16},
    {D3DFMT_R8G8B8, 24},
    {D3DFMT_A8R8G8B8, 32},
    {D3DFMT_X8R8G8B8, 32},
    {D3DFMT_A2B10G10R10, 32},
    {D3DFMT_A8B8G8R8, 32},
    {D3DFMT_X8B8G8R8, 32},
    {D3DFMT_G16R16, 32},
    {D3DFMT_A2R10G10B10, 32},
    {D3DFMT_X8L8V8U8, 32},
    {D3DFMT_Q8W8V8U8, 32},
    {D3DFMT_V16U16, 32},
    {D3DFMT_A2W10V10U10, 32},
    {D3DFMT_D32, 32},
    {D3DFMT_D24S8, 32},
    {D3DFMT_D24X8, 32},
    {D3DFMT_D24X4S4, 32},
    {D3DFMT_INDEX32, 32},
    {D3DFMT_G16R16F, 32},
    {D3DFMT_R32F, 32},
    {D3DFMT_A16B16G16R16, 64},
    {D3DFMT_Q16W16V16U16, 64},
    {D3DFMT_A16B16G16R16F, 64},
    {D3DFMT_G32R32F, 64},
    {D3DFMT_A32B32G32R32F, 128},
};

// Formats with an alpha channel, found by linear search; X formats, whose extra bits carry
// nothing, are not listed.
constexpr D3DFORMAT kAlphaFormats[] = {
    D3DFMT_A8R8G8B8,     D3DFMT_A1R5G5B5,      D3DFMT_A4R4G4B4,      D3DFMT_A8,
    D3DFMT_A8R3G3B2,     D3DFMT_A2B10G10R10,   D3DFMT_A8B8G8R8,      D3DFMT_A16B16G16R16,
    D3DFMT_A8P8,         D3DFMT_A8L8,          D3DFMT_A4L4,          D3DFMT_A2W10V10U10,
    D3DFMT_MULTI2_ARGB8, D3DFMT_A16B16G16R16F, D3DFMT_A32B32G32R32F,
};

struct FormatLayout
{
    D3DFORMAT format;
    // Brace initialisation fills FormatChannelLayout's fields in declaration order, so each colour
    // pairs a shift with a bit count. For R5G6B5, {11, 5, 5, 6, 0, 5} puts red in bits 11 to 15,
    // green in 5 to 10 and blue in 0 to 4; A8R8G8B8's alpha at shift 24 with 8 bits is the top
    // byte.
    FormatChannelLayout layout;
};

// Shift/bits of red, green, blue, alpha and luminance.
constexpr FormatLayout kChannelLayouts[] = {
    {D3DFMT_R8G8B8, {16, 8, 8, 8, 0, 8, 0, 0, 0, 0}},
    {D3DFMT_X8R8G8B8, {16, 8, 8, 8, 0, 8, 0, 0, 0, 0}},
    {D3DFMT_A8R8G8B8, {16, 8, 8, 8, 0, 8, 24, 8, 0, 0}},
    {D3DFMT_R5G6B5, {11, 5, 5, 6, 0, 5, 0, 0, 0, 0}},
    {D3DFMT_X1R5G5B5, {10, 5, 5, 5, 0, 5, 0, 0, 0, 0}},
    {D3DFMT_A1R5G5B5, {10, 5, 5, 5, 0, 5, 15, 1, 0, 0}},
    {D3DFMT_A4R4G4B4, {8, 4, 4, 4, 0, 4, 12, 4, 0, 0}},
    {D3DFMT_R3G3B2, {5, 3, 2, 3, 0, 2, 0, 0, 0, 0}},
    {D3DFMT_A8, {0, 0, 0, 0, 0, 0, 0, 8, 0, 0}},
    {D3DFMT_A8R3G3B2, {5, 3, 2, 3, 0, 2, 8, 8, 0, 0}},
    {D3DFMT_X4R4G4B4, {8, 4, 4, 4, 0, 4, 0, 0, 0, 0}},
    {D3DFMT_A2B10G10R10, {0, 10, 10, 10, 20, 10, 30, 2, 0, 0}},
    {D3DFMT_A8B8G8R8, {0, 8, 8, 8, 16, 8, 24, 8, 0, 0}},
    {D3DFMT_X8B8G8R8, {0, 8, 8, 8, 16, 8, 0, 0, 0, 0}},
    {D3DFMT_G16R16, {0, 16, 16, 16, 0, 0, 0, 0, 0, 0}},
    {D3DFMT_A2R10G10B10, {20, 10, 10, 10, 0, 10, 30, 2, 0, 0}},
    {D3DFMT_A16B16G16R16, {0, 16, 16, 16, 32, 16, 48, 16, 0, 0}},
    {D3DFMT_A8P8, {0, 0, 0, 0, 0, 0, 8, 8, 0, 0}},
    {D3DFMT_L8, {0, 0, 0, 0, 0, 0, 0, 0, 0, 8}},
    {D3DFMT_A8L8, {0, 8, 0, 0, 0, 0, 8, 8, 0, 0}},
    {D3DFMT_A4L4, {0, 4, 0, 0, 0, 0, 4, 4, 0, 0}},
};

}  // namespace

D3DFORMAT ParseFormatName(const String& name)
{
    // Compares only against the full prefixed names: "D3DFMT_X8R8G8B8" parses, while "X8R8G8B8"
    // gives D3DFMT_UNKNOWN, and so does any format outside the seven, such as D3DFMT_DXT1.
    for (const NamedFormat& entry : kParsableFormats)
    {
        if (std::strcmp(name.Text(), entry.name) == 0)
            return entry.format;
    }
    return D3DFMT_UNKNOWN;
}

bool FormatHasAlpha(D3DFORMAT format)
{
    // D3DFMT_X8R8G8B8 gives false and D3DFMT_A8R8G8B8 gives true.
    for (D3DFORMAT alphaFormat : kAlphaFormats)
    {
        if (alphaFormat == format)
            return true;
    }
    return false;
}

std::int32_t GetFormatBitsPerPixel(D3DFORMAT format)
{
    // Example: D3DFMT_R5G6B5 gives 16; D3DFMT_DXT1 gives 0 because it has no entry.
    for (const FormatBits& entry : kFormatBits)
    {
        if (entry.format == format)
            return entry.bits;
    }
    return 0;
}

FormatChannelLayout GetFormatChannelLayout(D3DFORMAT format)
{
    // A caller cannot tell an undescribed format from one whose fields are all zero, but every
    // listed entry has at least one nonzero bit count.
    for (const FormatLayout& entry : kChannelLayouts)
    {
        if (entry.format == format)
            return entry.layout;
    }
    return FormatChannelLayout{};
}

String GetFormatName(D3DFORMAT format)
{
    // D3DFMT_UNKNOWN is itself listed and yields "UNKNOWN", which differs from the "Unknown
    // format" fallback for unlisted values.
    for (const NamedFormat& entry : kFormatNames)
    {
        if (entry.format == format)
            return String(entry.name);
    }
    return String("Unknown format");
}

String GetMultiSampleTypeName(D3DMULTISAMPLE_TYPE type)
{
    // The two named values are handled before the range test because they lie below 2.
    switch (type)
    {
        case D3DMULTISAMPLE_NONE:
            return String("D3DMULTISAMPLE_NONE");
        case D3DMULTISAMPLE_NONMASKABLE:
            return String("D3DMULTISAMPLE_NONMASKABLE");
        default:
            break;
    }
    // Builds the name from the numeric value: D3DMULTISAMPLE_4_SAMPLES has value 4 and becomes
    // "D3DMULTISAMPLE_" + "4" + "_SAMPLES".
    if (type >= D3DMULTISAMPLE_2_SAMPLES && type <= D3DMULTISAMPLE_16_SAMPLES)
    {
        String name("D3DMULTISAMPLE_");
        name.Append(String::FromInt(static_cast<std::int32_t>(type)));
        name.Append(String("_SAMPLES"));
        return name;
    }
    return String("Unknown Multisample Type");
}

String GetVertexProcessingTypeName(std::int32_t type)
{
    constexpr std::array<const char*, 4> kNames{"SOFTWARE_VP", "MIXED_VP", "HARDWARE_VP", "PURE_HARDWARE_VP"};
    // The sign test comes first, so a negative value never reaches the unsigned index; 2 gives
    // "HARDWARE_VP", while 4 or -1 gives the fallback.
    if (type >= 0 && type < static_cast<std::int32_t>(kNames.size()))
        return String(kNames[static_cast<std::size_t>(type)]);
    return String("Unknown VertexProcessingType");
}

String GetPresentIntervalName(std::uint32_t interval)
{
    // Matches exact values only; a value that combines several interval flags reaches the default
    // case.
    switch (interval)
    {
        case D3DPRESENT_INTERVAL_DEFAULT:
            return String("D3DPRESENT_INTERVAL_DEFAULT");
        case D3DPRESENT_INTERVAL_ONE:
            return String("D3DPRESENT_INTERVAL_ONE");
        case D3DPRESENT_INTERVAL_TWO:
            return String("D3DPRESENT_INTERVAL_TWO");
        case D3DPRESENT_INTERVAL_THREE:
            return String("D3DPRESENT_INTERVAL_THREE");
        case D3DPRESENT_INTERVAL_FOUR:
            return String("D3DPRESENT_INTERVAL_FOUR");
        case D3DPRESENT_INTERVAL_IMMEDIATE:
            return String("D3DPRESENT_INTERVAL_IMMEDIATE");
        default:
            return String("Unknown PresentInterval");
    }
}
