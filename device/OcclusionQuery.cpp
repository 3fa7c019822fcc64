/*
 * Drives one occlusion query through its states: Begin makes the query on first use and issues
 * begin, End only follows Begin, and GetResult reads the count once. Invalidate releases the query
 * before a reset and records whether one existed, and Restore remakes it only then.
 */
#include "device/OcclusionQuery.h"

#include "device/CurrentDevice.h"

OcclusionQuery::OcclusionQuery()
{
    Register();
}

OcclusionQuery::~OcclusionQuery()
{
    if (query_ != nullptr)
        query_->Release();
    query_ = nullptr;
    state_ = Idle;
}

bool OcclusionQuery::CreateQuery()
{
    if (CurrentDevice == nullptr)
        return false;
    IDirect3DQuery9* query = nullptr;
    if (FAILED(CurrentDevice->CreateQuery(D3DQUERYTYPE_OCCLUSION, &query)) || query == nullptr)
        return false;
    query_ = query;
    return true;
}

bool OcclusionQuery::Begin()
{
    if (query_ == nullptr && !CreateQuery())
        return false;
    if (FAILED(query_->Issue(D3DISSUE_BEGIN)))
        return false;
    state_ = Begun;
    return true;
}

bool OcclusionQuery::End()
{
    if (query_ == nullptr || state_ != Begun)
        return false;
    if (FAILED(query_->Issue(D3DISSUE_END)))
        return false;
    state_ = Ended;
    return true;
}

bool OcclusionQuery::GetResult(DWORD& count)
{
    if (query_ == nullptr || state_ != Ended)
        return false;
    // Without a flush, GetData answers S_FALSE while the device is still counting; the state stays
    // Ended so the caller can ask again.
    if (query_->GetData(&result_, sizeof(result_), 0) != S_OK)
        return false;
    state_ = ResultRead;
    count = result_;
    return true;
}

bool OcclusionQuery::Invalidate()
{
    state_ = query_ != nullptr ? InvalidatedWithQuery : InvalidatedWithoutQuery;
    if (query_ != nullptr)
        query_->Release();
    query_ = nullptr;
    return true;
}

bool OcclusionQuery::Restore()
{
    // A query that never existed is not remade here; the next Begin makes it.
    if (state_ == InvalidatedWithQuery && query_ == nullptr)
    {
        if (!CreateQuery())
            return false;
        state_ = Idle;
    }
    else if (state_ == InvalidatedWithoutQuery)
    {
        state_ = Idle;
    }
    return true;
}
