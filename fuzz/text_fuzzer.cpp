// Feeds arbitrary bytes to the text operations that read untrusted input:
// number parsing, decoding in every encoding and encoding back, splitting.
#include <cstddef>
#include <cstdint>

#include "foundation/String.h"
#include "foundation/WideString.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 1 << 16)
        return 0;
    const auto encoding = static_cast<TextEncoding>(data[0] % 8);
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const int32_t count = static_cast<int32_t>(size - 1);
    const String text = String::FromBytes(bytes, count);

    double d = 0;
    float f = 0;
    int32_t i = 0;
    text.ToDouble(&d);
    text.ToFloat(&f);
    text.ToInt(&i);
    String::FromDouble(d, 1 + data[0] % 20);

    WideString wide;
    wide.AssignBytes(bytes, count, encoding);
    wide.ToInt(&i);
    uint8_t out[64];
    for (TextEncoding back :
         {TextEncoding::System, TextEncoding::Utf8, TextEncoding::Utf16BE, TextEncoding::Utf32LE})
        wide.ToBytes(out, data[0] % sizeof out, back);
    String::FromWideString(wide);

    Array<String> fields(0, 10);
    SplitString(fields, text, text.Substring(0, data[0] % 3));
    return 0;
}
