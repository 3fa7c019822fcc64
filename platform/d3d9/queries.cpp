// Occlusion and event queries. GetData never waits: it answers S_FALSE until
// OpenGL has the result.

#include "platform/d3d9/gl.h"
#include "platform/d3d9/resources.h"

#include <cstring>

namespace varnholm::d3d9
{

// The device is made current first so that GenQueries creates its name in that device's context.
Query::Query(Device* device, D3DQUERYTYPE type) : Counted(device, false), type_(type)
{
    device_->MakeCurrent();
    gl::GenQueries(1, &query_);
}

Query::~Query()
{
    DropGl();
}

// Ends counting if this query is still the device's active one, then deletes it. Zeroing query_
// makes a repeated call do nothing.
void Query::DropGl()
{
    if (query_ == 0)
        return;
    device_->MakeCurrent();
    EndCounting();
    gl::DeleteQueries(1, &query_);
    query_ = 0;
}

// Acts only when this query is the device's active occlusion query. A query still being built is
// marked issued, so GetData can poll it.
void Query::EndCounting()
{
    if (device_ == nullptr || device_->ActiveOcclusionQuery() != this)
        return;
    gl::EndQuery(GL_SAMPLES_PASSED);
    device_->ActiveOcclusionQuery() = nullptr;
    if (model_.Current() == QueryModel::State::Building)
        model_.Issue(D3DISSUE_END);
}

HRESULT Query::Issue(DWORD flags)
{
    if (device_ == nullptr)
        return D3DERR_INVALIDCALL;
    // Event queries use no OpenGL object, and the only issue they accept is END.
    if (type_ == D3DQUERYTYPE_EVENT)
    {
        if (flags != D3DISSUE_END)
            return D3DERR_INVALIDCALL;
        model_.Issue(D3DISSUE_END);
        return D3D_OK;
    }
    device_->MakeCurrent();
    switch (model_.Issue(flags))
    {
        case QueryModel::Action::Begin:
        case QueryModel::Action::Restart:
        {
            // OpenGL counts one occlusion query at a time: a query begun while
            // another counts ends that one, as back-to-back Direct3D queries would.
            Query*& active = device_->ActiveOcclusionQuery();
            // OpenGL cannot begin a query that is already counting, so the same query is ended
            // before it is begun again.
            if (active == this)
            {
                gl::EndQuery(GL_SAMPLES_PASSED);
            }
            else if (active != nullptr)
            {
                active->EndCounting();
            }
            gl::BeginQuery(GL_SAMPLES_PASSED, query_);
            active = this;
            return D3D_OK;
        }
        // If another query has taken over the counting, this one was already ended through
        // EndCounting.
        case QueryModel::Action::End:
            if (device_->ActiveOcclusionQuery() == this)
            {
                gl::EndQuery(GL_SAMPLES_PASSED);
                device_->ActiveOcclusionQuery() = nullptr;
            }
            return D3D_OK;
        case QueryModel::Action::EndEmpty:
            // Nothing was counted: begin and end at once so the result is zero.
            if (device_->ActiveOcclusionQuery() != nullptr)
                device_->ActiveOcclusionQuery()->EndCounting();
            gl::BeginQuery(GL_SAMPLES_PASSED, query_);
            gl::EndQuery(GL_SAMPLES_PASSED);
            return D3D_OK;
        default:
            return D3DERR_INVALIDCALL;
    }
}

HRESULT Query::GetData(void* data, DWORD size, DWORD flags)
{
    if (device_ == nullptr)
        return D3DERR_INVALIDCALL;
    if (device_->Loss() != DeviceLoss::Operational)
        return D3DERR_DEVICELOST;
    if (!model_.CanAnswer())
        return D3DERR_INVALIDCALL;
    if (size != 0 && data == nullptr)
        return D3DERR_INVALIDCALL;
    // Event queries complete at once. TRUE is written when there is room for a BOOL.
    if (type_ == D3DQUERYTYPE_EVENT)
    {
        model_.ResultArrived();
        if (data != nullptr && size >= sizeof(BOOL))
        {
            const BOOL done = TRUE;
            std::memcpy(data, &done, sizeof(done));
        }
        return S_OK;
    }
    device_->MakeCurrent();
    GLuint value = 0;
    // Only an issued query polls for availability. A query whose result has already arrived reads
    // it again directly.
    if (model_.Current() == QueryModel::State::Issued)
    {
        GLuint available = GL_FALSE;
        gl::GetQueryObjectuiv(query_, GL_QUERY_RESULT_AVAILABLE, &available);
        if (!available)
        {
            // D3DGETDATA_FLUSH submits pending commands, so the result can arrive before a later
            // poll.
            if (flags & D3DGETDATA_FLUSH)
                gl::Flush();
            return S_FALSE;
        }
        model_.ResultArrived();
    }
    else if (!model_.HasResult())
    {
        return D3DERR_INVALIDCALL;  // never issued
    }
    gl::GetQueryObjectuiv(query_, GL_QUERY_RESULT, &value);
    if (data != nullptr)
    {
        const DWORD count = value;
        // Copies at most size bytes of the DWORD count. For example, a size of 2 receives only its
        // first two bytes.
        std::memcpy(data, &count, std::min<std::size_t>(size, sizeof(count)));
    }
    return S_OK;
}

HRESULT Device::CreateQuery(D3DQUERYTYPE type, IDirect3DQuery9** query)
{
    if (type != D3DQUERYTYPE_OCCLUSION && type != D3DQUERYTYPE_EVENT)
        return D3DERR_NOTAVAILABLE;
    // A null out pointer asks only whether the type is supported.
    if (query == nullptr)
        return D3D_OK;
    *query = new Query(this, type);
    return D3D_OK;
}

}  // namespace varnholm::d3d9
