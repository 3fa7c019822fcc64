/*
 * Reads the properties of scene-file definitions from their "Props" directories, climbing the data
 * tree to reach inherited ones. FindProp resolves one name through successive ancestor
 * directories. It carries a path, so a nested entry is looked up at the same place further up. The
 * text, flag and name-set readers build on FindProp. LoadProps instead copies whole directories
 * into a property tree, nearest first, and FlattenPropsInto skips names already taken, so the
 * nearest definition wins.
 */
#include "scene/PropsLookup.h"

#include <vector>

#include "scene/SceneFileValues.h"

namespace
{

constexpr char kProps[] = "Props";

const DataNode* PropsOf(const DataNode* node)
{
    return node->FindChild(String(kProps));
}

bool IsProps(const DataNode* node)
{
    return node->GetName() == kProps;
}

bool HasChildren(const DataNode* node)
{
    return node->GetChildren().count > 0;
}

// Keeps the first child whose name matches without regard to case; later matches are ignored.
const DataNode* FindChildNoCase(const DataNode* node, const String& name)
{
    const DataNode* found = nullptr;
    ForEachChildOf(*node,
                   [&](const DataNode& child)
                   {
                       if (found == nullptr && String::CompareNoCase(child.GetName(), name) == 0)
                           found = &child;
                   });
    return found;
}

// The node the path of names leads to from node, or null.
const DataNode* FollowPath(const DataNode* node, const std::vector<String>& path)
{
    for (const String& name : path)
    {
        node = FindChildNoCase(node, name);
        if (node == nullptr)
            return nullptr;
    }
    return node;
}

// node or its nearest ancestor that has a "Props" child; null when none has.
const DataNode* NearestWithProps(const DataNode* node)
{
    while (node != nullptr && PropsOf(node) == nullptr)
        node = node->GetParent();
    return node;
}

}  // namespace

const DataNode* FindProp(const DataNode* definition, const String& name, bool inherit)
{
    std::vector<String> path{name};
    const DataNode* start = definition;
    while (start != nullptr)
    {
        // After the first pass, start always has a "Props" child, so only the first search can
        // fall back to the definition's own children.
        const DataNode* search = PropsOf(start);
        if (search == nullptr)
            search = start;
        if (const DataNode* found = FollowPath(search, path))
            return found;
        if (!inherit)
            return nullptr;
        // Climb to the "Props" directory the search started in, keeping the
        // names on the way as the front of the path to look up further up.
        const DataNode* node = search;
        // Example: a definition "Sub" kept inside an owner's Props, with no Props of its own,
        // looks up "x". The climb prepends "Sub" and stops at the owner's Props, so the next
        // ancestor is searched for Sub then x. A search that is already a Props node prepends
        // nothing.
        while (node != nullptr && !IsProps(node))
        {
            path.insert(path.begin(), node->GetName());
            node = node->GetParent();
        }
        // A search with no "Props" above it, or a "Props" at the root, has no ancestor to inherit
        // from.
        if (node == nullptr || node->GetParent() == nullptr)
            return nullptr;
        // The Props node's parent is the owning definition, and the climb to the next definition
        // with "Props" starts at that definition's parent.
        start = NearestWithProps(node->GetParent()->GetParent());
    }
    return nullptr;
}

bool GetPropText(const DataNode* definition, const String& name, String& text, bool inherit)
{
    const DataNode* found = FindProp(definition, name, inherit);
    if (found == nullptr)
        return false;
    text = found->GetDataAsString();
    return true;
}

bool PropIsOne(const DataNode& definition, const char* name, bool& out)
{
    String text;
    if (!GetPropText(&definition, String(name), text, true))
        return false;
    // Any other text, such as "true" or "0", sets out to false.
    out = text == "1";
    return true;
}

bool CollectPropNames(const DataNode* definition, const String& name, PropNameSet& names, bool inherit)
{
    const DataNode* found = FindProp(definition, name, inherit);
    if (found == nullptr)
        return false;
    if (!HasChildren(found))
    {
        names.Insert(found->GetDataAsString());
        return true;
    }
    ForEachChildOf(*found,
                   [&](const DataNode& entry)
                   {
                       // Only one level down: entries that hold entries of their own are skipped,
                       // not searched.
                       if (!HasChildren(&entry))
                           names.Insert(entry.GetDataAsString());
                   });
    return true;
}

bool LoadProps(const DataNode* definition, PropertyNode& target, bool inherit)
{
    const DataNode* props = PropsOf(definition);
    if (props == nullptr)
        return true;
    FlattenPropsInto(props, target);
    if (!inherit)
        return true;
    // Each step restarts from the found ancestor's parent, so each ancestor with "Props" is copied
    // once, nearest first.
    for (const DataNode* ancestor = NearestWithProps(definition->GetParent()); ancestor != nullptr;
         ancestor = NearestWithProps(ancestor->GetParent()))
    {
        FlattenPropsInto(PropsOf(ancestor), target);
    }
    return true;
}

void FlattenPropsInto(const DataNode* node, PropertyNode& target)
{
    ForEachChildOf(*node,
                   [&](const DataNode& entry)
                   {
                       const String name = entry.GetName();
                       // Objects are not merged. Once a nearer definition has set a name, the
                       // ancestor's entry of that name, children included, is ignored. Within one
                       // directory, the first entry of a repeated name wins.
                       if (target.FindChild(name) != nullptr)
                           return;
                       if (HasChildren(&entry))
                           FlattenPropsInto(&entry, *target.FindOrAddChild(name));
                       else
                           target.SetChildValue(name, entry.GetDataAsString());
                   });
}
