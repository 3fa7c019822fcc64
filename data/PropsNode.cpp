#include "data/PropsNode.h"

#include <unordered_set>
#include <vector>

namespace
{

// True when target is start or lies anywhere below it. Nodes found not to reach the target
// are remembered in known, so repeated questions about one tree stay linear.
bool Reaches(PropsNode* start, const PropsNode* target, std::unordered_set<const PropsNode*>& known)
{
    std::vector<PropsNode*> pending{start};
    std::unordered_set<const PropsNode*> seen;
    while (!pending.empty())
    {
        PropsNode* node = pending.back();
        pending.pop_back();
        if (node == target)
            return true;
        if (known.count(node) || !seen.insert(node).second)
            continue;
        auto* entry = node->first;
        for (int i = 0; i < node->count; ++i, entry = entry->next)
            pending.push_back(entry->value.Get());
    }
    known.insert(seen.begin(), seen.end());
    return false;
}

}  // namespace

PropsMap::~PropsMap()
{
    PropsMap::Clear();
}

void PropsMap::Clear()
{
    // Destroying a node destroys its children, and theirs: collect the nodes about to die
    // and empty them here instead of recursing through the destructors.
    std::vector<SharedPtr<PropsNode>> dying;
    auto takeChildren = [&dying](PropsMap& map)
    {
        auto* entry = map.first;
        for (int i = 0; i < map.count; ++i, entry = entry->next)
            dying.push_back(std::move(entry->value));
        map.OrderedMap::Clear();
    };
    takeChildren(*this);
    while (!dying.empty())
    {
        SharedPtr<PropsNode> node = std::move(dying.back());
        dying.pop_back();
        if (node.UseCount() == 1)
            takeChildren(*node);
    }
}

PropsNode* PropsMap::FindChild(const String& name) const
{
    const auto* entry = Find(name);
    return entry ? entry->value.Get() : nullptr;
}

SharedPtr<PropsNode> PropsMap::GetOrAddChild(const String& name)
{
    if (const auto* entry = Find(name))
        return entry->value;
    SharedPtr<PropsNode> node(new PropsNode(name));
    Append(name, node);
    return node;
}

void PropsMap::Append(const String& name, const SharedPtr<PropsNode>& node)
{
    if (auto* entry = Find(name))
    {
        entry->value = node;
        cursor = entry;
        return;
    }
    cursor = first->prev;  // the last entry (the sentinel while empty), so the new one ends the ring
    Insert(name, node, 1);
}

int32_t PropsNode::GetInt() const
{
    int32_t number = 0;
    value.ToInt(&number);
    return number;
}

double PropsNode::GetFloat() const
{
    double number = 0.0;
    value.ToDouble(&number);
    return number;
}

void PropsNode::Assign(const PropsNode& source)
{
    if (&source == this)
        return;
    // Take what is needed from source before letting go of this node's children: source
    // may be one of them, or below one of them.
    const int32_t sourceKind = source.kind;
    const String sourceValue = source.value;
    const String sourceCursor = source.count > 0 ? source.cursor->key : String();
    std::vector<std::pair<String, SharedPtr<PropsNode>>> children;
    std::unordered_set<const PropsNode*> known;
    auto* entry = source.first;
    for (int i = 0; i < source.count; ++i, entry = entry->next)
    {
        if (!Reaches(entry->value.Get(), this, known))
            children.emplace_back(entry->key, entry->value);
    }
    Clear();
    kind = sourceKind;
    value = sourceValue;
    for (const auto& [childName, child] : children)
        Append(childName, child);
    if (count > 0)
    {
        auto* match = Find(sourceCursor);
        cursor = match ? match : first;
    }
}
