// The process-wide table of effect handles.

#include "platform/d3dx9/effect_handles.h"

#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <unordered_map>

namespace varnholm::d3dx9
{
namespace
{

// names_ owns one HandleName per distinct (kind, ownerKind, owner, name) key, and byHandle_ maps
// each handed-out pointer back to it. Entries are never erased, so handles stay valid for the
// table's life.
class HandleTable
{
public:
    D3DXHANDLE Intern(const HandleName& name)
    {
        const Key key{name.kind, name.ownerKind, name.owner, name.name};
        std::lock_guard lock(mutex_);
        auto found = names_.find(key);
        if (found == names_.end())
        {
            auto stored = std::make_unique<HandleName>(name);
            // The handle is the address of the stored name's characters: stable, and readable as
            // the name when printed.
            const char* handle = stored->name.c_str();
            byHandle_.emplace(handle, stored.get());
            found = names_.emplace(key, std::move(stored)).first;
        }
        return found->second->name.c_str();
    }

    const HandleName* Resolve(D3DXHANDLE handle) const
    {
        // Null is rejected without taking the lock.
        if (handle == nullptr)
            return nullptr;
        std::lock_guard lock(mutex_);
        // The pointer is only compared as a key, never dereferenced, so a value that was never
        // handed out simply returns null.
        auto found = byHandle_.find(handle);
        return found == byHandle_.end() ? nullptr : found->second;
    }

private:
    using Key = std::tuple<HandleKind, HandleKind, std::string, std::string>;
    mutable std::mutex mutex_;
    std::map<Key, std::unique_ptr<HandleName>> names_;
    std::unordered_map<const char*, const HandleName*> byHandle_;
};

HandleTable& Table()
{
    // A function-local static, created on first use and shared by every effect in the process.
    static HandleTable table;
    return table;
}

}  // namespace

D3DXHANDLE InternHandle(HandleKind kind, const std::string& name)
{
    HandleName entry;
    entry.kind = kind;
    entry.name = name;
    return Table().Intern(entry);
}

D3DXHANDLE InternAnnotationHandle(HandleKind ownerKind, const std::string& owner, const std::string& name)
{
    HandleName entry;
    entry.kind = HandleKind::Annotation;
    entry.name = name;
    entry.ownerKind = ownerKind;
    entry.owner = owner;
    return Table().Intern(entry);
}

const HandleName* ResolveHandle(D3DXHANDLE handle)
{
    return Table().Resolve(handle);
}

}  // namespace varnholm::d3dx9
