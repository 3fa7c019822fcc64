// Reads arbitrary bytes as a "UDF Binary 1.0" file and walks the tree it yields.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "data/DataNode.h"
#include "data/MemoryStream.h"
#include "data/UdfReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MemoryStream stream;
    stream.Buffer() = String::FromBytes(reinterpret_cast<const char*>(data), static_cast<int32_t>(size));
    stream.Open("", Stream::ModeRead);
    UdfReader reader;
    std::unique_ptr<DataNode> root(reader.Load(&stream));
    if (root)
    {
        root->Load(0, 0);
        std::vector<const DataNode*> pending{root.get()};
        while (!pending.empty())
        {
            const DataNode* node = pending.back();
            pending.pop_back();
            (void)node->GetDataAsString();
            const auto& children = node->GetChildren();
            auto* entry = children.first;
            for (int i = 0; i < children.count; ++i, entry = entry->next)
            {
                if (!node->IsSharedChild(entry->key))
                    pending.push_back(entry->value);
            }
        }
    }
    reader.Close();
    return 0;
}
