// Feeds arbitrary UTF-16 text to the attribute tokenizer, peeking now and
// then, and checks that every call either reads a token or ends the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "gui/Tokenizer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 1 << 16)
        return 0;
    const uint8_t peekPattern = data[0];
    std::vector<char16_t> units((size - 1) / 2);
    if (!units.empty())
        std::memcpy(units.data(), data + 1, units.size() * sizeof(char16_t));

    ExpressionTokenizer tokenizer;
    tokenizer.SetSource(units.data(), static_cast<int32_t>(units.size()));
    Token token;
    TokenError error;
    // Every read consumes at least one unit; a peek is followed by a read.
    const size_t limit = 2 * units.size() + 2;
    for (size_t call = 0; call < limit; ++call)
    {
        const bool peek = (peekPattern >> (call % 8)) & 1;
        const int32_t result = tokenizer.NextToken(token, error, peek);
        if (result == TokenFailed && error.code != 1)
            std::abort();
        if (result != TokenRead)
            return 0;
        if (peek)
            tokenizer.NextToken(token, error, false);
    }
    std::abort();
}
