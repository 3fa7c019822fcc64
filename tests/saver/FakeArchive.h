/*
 * Answers FileProvider calls from the members map: Load always succeeds, Exists checks the exact
 * path text, and Open copies a member's bytes into a new MemoryStream.
 */
#pragma once
// An archive for the sound tests: members held in a map, by exact path.

#include <map>
#include <string>

#include "data/FileProvider.h"
#include "data/MemoryStream.h"

class FakeArchive : public FileProvider
{
public:
    std::map<std::string, std::string> members;

    bool Load(FileRef&) override { return true; }
    bool Exists(const String& path) override { return members.contains(path.Text()); }
    Stream* Open(const String& path, uint32_t mode) override
    {
        const auto found = members.find(path.Text());
        // An unknown path gives nullptr rather than an empty stream.
        if (found == members.end())
            return nullptr;
        // The stream is allocated here and returned as a raw pointer, so the caller takes
        // ownership of it.
        auto* stream = new MemoryStream;
        stream->Buffer() =
            String::FromBytes(found->second.data(), static_cast<int32_t>(found->second.size()));
        stream->Open(path, mode);
        return stream;
    }
};
