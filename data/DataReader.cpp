/*
 * Manages the reader's stream: Close shuts it and deletes it only when owned, and Load installs a
 * caller's unowned stream, then opens it.
 */
#include "data/DataReader.h"

#include "data/Stream.h"

DataReader::~DataReader() = default;

void DataReader::Close()
{
    if (stream_)
    {
        stream_->Close();
        if (ownsStream_)
            delete stream_;
    }
    stream_ = nullptr;
    ownsStream_ = false;
}

DataNode* DataReader::Load(Stream* stream)
{
    Close();
    stream_ = stream;
    ownsStream_ = false;
    return Open();
}
