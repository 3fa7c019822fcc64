// Feeds arbitrary UTF-16 text to the markup parser, resolves the tree (no
// fonts are loaded: every charset is null) and walks it in document order.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "gui/MarkupNode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    std::vector<char16_t> units(size / 2 + 1, u'\0');
    if (size >= 2)
        std::memcpy(units.data(), data, (size / 2) * sizeof(char16_t));

    MarkupNode root;
    root.SetMarkup(WideString(units.data()));
    // Every node is reached once, and text nodes never have children.
    size_t nodes = 0;
    for (const MarkupNode* node = root.Next(); node != nullptr; node = node->Next())
    {
        if (node->IsText() && !node->Children().IsEmpty())
            std::abort();
        if (++nodes > units.size() + 1)
            std::abort();
    }
    MarkupPosition position{root.Next(), 0};
    while (position.Settle())
        position.Advance(1);
    return 0;
}
