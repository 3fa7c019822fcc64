/*
 * A node of a typed data tree that tracks which children it owns. children_ maps each name to its
 * listed node, and sharedChildren_ holds 0 for an owned listing and 1 for a shared one. replaced_
 * keeps owned nodes pushed out of the listing by a later child of the same name. Clear, which the
 * destructor also runs, deletes the owned listings, the replaced nodes and the data buffer unless
 * it is detached.
 */
#include "data/DataNode.h"

#include <algorithm>
#include <cstring>

#include "data/DataReader.h"

DataNode::~DataNode()
{
    Clear();
}

DataNode* DataNode::FindChild(const String& name) const
{
    const auto* entry = children_.Find(name);
    return entry ? entry->value : nullptr;
}

bool DataNode::GetChildData(const String& name, void* buffer, int32_t maxBytes) const
{
    const DataNode* child = FindChild(name);
    return child && child->CopyData(buffer, maxBytes);
}

bool DataNode::CopyData(void* buffer, int32_t maxBytes) const
{
    if (!data_)
        return false;
    // Negative maxBytes counts as 0, and a zero count copies nothing yet still returns true;
    // maxBytes 10 with 4 data bytes copies 4.
    const int32_t count = std::min(std::max(maxBytes, 0), GetDataSize());
    if (count > 0)
        std::memcpy(buffer, data_, static_cast<size_t>(count));
    return true;
}

String DataNode::GetDataAsString() const
{
    if (!data_)
        return String();
    return String::FromBytes(reinterpret_cast<const char*>(data_), GetDataSize());
}

bool DataNode::Load(int32_t flags, int32_t extra)
{
    return reader_ && reader_->LoadNode(this, flags);
}

void DataNode::SetData(uint8_t* data)
{
    // Freeing is skipped for a detached buffer or the same pointer, and the new buffer is owned
    // again.
    if (data_ && !detached_ && data_ != data)
        delete[] data_;
    data_ = data;
    detached_ = false;
    dataLoaded_ = true;
}

void DataNode::AddChild(DataNode* child, bool shared)
{
    flags_ |= FlagDirectory;
    if (auto* existing = children_.Find(child->name_))
    {
        DataNode* previous = existing->value;
        const bool previousOwned = sharedChildren_.Get(child->name_) == 0;
        if (previous == child)
        {
            // Listed twice under one name: it stays owned if either listing owns it.
            sharedChildren_.Insert(child->name_, previousOwned || !shared ? 0 : 1);
            return;
        }
        // A replaced owned node moves to replaced_ so Clear still deletes it; a replaced shared
        // node is only dropped from the listing.
        if (previousOwned)
            replaced_.push_back(previous);
    }
    children_.Insert(child->name_, child);
    sharedChildren_.Insert(child->name_, shared ? 1 : 0);
}

bool DataNode::ReleaseOwnership(DataNode* child)
{
    if (const auto* entry = children_.Find(child->name_); entry && entry->value == child)
    {
        if (sharedChildren_.Get(child->name_) != 0)
            return false;
        sharedChildren_.Insert(child->name_, 1);
        return true;
    }
    const auto found = std::find(replaced_.begin(), replaced_.end(), child);
    if (found == replaced_.end())
        return false;
    replaced_.erase(found);
    return true;
}

void DataNode::Clear()
{
    auto* entry = children_.first;
    for (int i = 0; i < children_.count; ++i, entry = entry->next)
    {
        if (sharedChildren_.Get(entry->key) == 0)
            delete entry->value;
    }
    for (DataNode* child : replaced_)
        delete child;
    replaced_.clear();
    children_.Clear();
    sharedChildren_.Clear();
    if (data_ && !detached_)
        delete[] data_;
    data_ = nullptr;
    dataLoaded_ = false;
    directoryLoaded_ = false;
}
