// Parses arbitrary bytes as a props file and reads every node of the result.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "data/MemoryStream.h"
#include "data/PropsParser.h"

namespace
{

// Walks the document without recursion, as a reader would, touching every value.
void Walk(const PropsMap& document)
{
    std::vector<const PropsMap*> pending{&document};
    size_t visited = 0;
    while (!pending.empty() && visited < 100000)
    {
        const PropsMap* map = pending.back();
        pending.pop_back();
        auto* entry = map->cursor;
        for (int i = 0; i < map->count; ++i, entry = entry->next, ++visited)
        {
            const PropsNode* node = entry->value.Get();
            (void)node->GetInt();
            (void)node->GetFloat();
            pending.push_back(node);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MemoryStream stream;
    stream.Buffer() = String::FromBytes(reinterpret_cast<const char*>(data), static_cast<int32_t>(size));
    stream.Open("", Stream::ModeRead);
    PropsMap document;
    PropsParser::ParseStream(stream, document, nullptr);
    Walk(document);
    return 0;
}
