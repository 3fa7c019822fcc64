// Parameter values and the effect pool.

#include "platform/d3dx9/effect_pool.h"

#include <atomic>
#include <cmath>
#include <new>

namespace varnholm::d3dx9
{
namespace
{

// One counter serves every ParameterValue in the process; the atomic pre-increment in Touch hands
// out 1 first and a distinct value each time, so 0 is never a version.
std::atomic<uint64_t> versionCounter{0};

// True for the types ordered up to Float4x4, which keep their values in floats_.
bool IsFloatType(ParamType type)
{
    return type <= ParamType::Float4x4;
}

}  // namespace

int32_t TruncateToInt(float value)
{
    return std::isfinite(value) && std::fabs(value) < 2147483648.0f ? static_cast<int32_t>(value) : 0;
}

// Copies the parsed initial values and pads or cuts them to the type's count, so the vector sizes
// match the type whatever the Parameter held; a texture keeps both vectors empty. Touch then gives
// the first version.
ParameterValue::ParameterValue(const Parameter& parameter)
    : name_(parameter.name), type_(parameter.type), shared_(parameter.shared)
{
    const uint32_t count = ValueCount(type_);
    if (IsFloatType(type_))
    {
        floats_ = parameter.floats;
        floats_.resize(count, 0.0f);
    }
    else if (type_ != ParamType::Texture)
    {
        ints_ = parameter.ints;
        ints_.resize(count, 0);
    }
    Touch();
}

// Drops the reference taken by SetTexture.
ParameterValue::~ParameterValue()
{
    if (texture_ != nullptr)
        texture_->Release();
}

void ParameterValue::Touch()
{
    version_ = ++versionCounter;
}

// Only single-component types take a scalar: an int given to a float converts, a float given to an
// int truncates (2.7 gives 2), and any non-zero value makes a bool 1; vectors, matrices and
// textures return D3DERR_INVALIDCALL.
HRESULT ParameterValue::SetScalar(float asFloat, int32_t asInt, bool isFloat)
{
    switch (type_)
    {
        case ParamType::Float:
            floats_[0] = isFloat ? asFloat : static_cast<float>(asInt);
            break;
        case ParamType::Int:
            // D3DX truncates a float towards zero for an int parameter.
            ints_[0] = isFloat ? TruncateToInt(asFloat) : asInt;
            break;
        case ParamType::Bool:
            ints_[0] = (isFloat ? asFloat != 0.0f : asInt != 0) ? 1 : 0;
            break;
        default:
            return D3DERR_INVALIDCALL;
    }
    Touch();
    return D3D_OK;
}

// Copies the smaller of count and the type's size, so four values into a float3 write three, and
// two values leave the third component as it was; a scalar float is accepted too.
HRESULT ParameterValue::SetVector(const float* values, uint32_t count)
{
    if (values == nullptr || !IsFloatType(type_) || type_ == ParamType::Float4x4)
        return D3DERR_INVALIDCALL;
    for (uint32_t i = 0; i < floats_.size() && i < count; ++i)
        floats_[i] = values[i];
    Touch();
    return D3D_OK;
}

// Reads exactly 16 floats from values.
HRESULT ParameterValue::SetMatrix(const float* values)
{
    if (values == nullptr || type_ != ParamType::Float4x4)
        return D3DERR_INVALIDCALL;
    floats_.assign(values, values + 16);
    Touch();
    return D3D_OK;
}

HRESULT ParameterValue::SetTexture(IDirect3DBaseTexture9* texture)
{
    if (type_ != ParamType::Texture)
        return D3DERR_INVALIDCALL;
    // The new texture gains its reference before the old one is released, so setting the same
    // texture again never drops its count to zero in between.
    if (texture != nullptr)
        texture->AddRef();
    if (texture_ != nullptr)
        texture_->Release();
    texture_ = texture;
    Touch();
    return D3D_OK;
}

// A bool gives its stored 0 or 1, and a float gives its value truncated as TruncateToInt does.
HRESULT ParameterValue::GetInt(INT* value) const
{
    if (value == nullptr)
        return D3DERR_INVALIDCALL;
    switch (type_)
    {
        case ParamType::Int:
        case ParamType::Bool:
            *value = ints_[0];
            return D3D_OK;
        case ParamType::Float:
            *value = TruncateToInt(floats_[0]);
            return D3D_OK;
        default:
            return D3DERR_INVALIDCALL;
    }
}

// Starts from a 1x1 scalar and adjusts it; Bytes is 4 per component, so a float4x4 gives 64, while
// a texture reports the size of a pointer.
void DescribeType(ParamType type, D3DXPARAMETER_DESC& desc)
{
    desc.Rows = 1;
    desc.Columns = 1;
    desc.Class = D3DXPC_SCALAR;
    switch (type)
    {
        case ParamType::Float:
            desc.Type = D3DXPT_FLOAT;
            break;
        case ParamType::Float2:
        case ParamType::Float3:
        case ParamType::Float4:
            desc.Type = D3DXPT_FLOAT;
            desc.Class = D3DXPC_VECTOR;
            desc.Columns = ValueCount(type);
            break;
        case ParamType::Float4x4:
            desc.Type = D3DXPT_FLOAT;
            desc.Class = D3DXPC_MATRIX_ROWS;
            desc.Rows = 4;
            desc.Columns = 4;
            break;
        case ParamType::Int:
            desc.Type = D3DXPT_INT;
            break;
        case ParamType::Bool:
            desc.Type = D3DXPT_BOOL;
            break;
        case ParamType::Texture:
            desc.Type = D3DXPT_TEXTURE;
            desc.Class = D3DXPC_OBJECT;
            break;
    }
    desc.Bytes = type == ParamType::Texture ? static_cast<UINT>(sizeof(void*)) : 4 * ValueCount(type);
}

// The first declaration of a name creates the value, and later declarations of the same type get
// that same object, so every effect in the pool reads and writes one state, and their own initial
// values are ignored.
std::shared_ptr<ParameterValue> EffectPool::Share(const Parameter& parameter, std::string* error)
{
    auto found = values_.find(parameter.name);
    if (found != values_.end())
    {
        if (found->second->Type() == parameter.type)
            return found->second;
        if (error != nullptr)
            *error = "shared parameter '" + parameter.name + "' is declared as " + TypeName(parameter.type) +
                     " here and as " + TypeName(found->second->Type()) + " in another effect of the pool";
        return nullptr;
    }
    auto value = std::make_shared<ParameterValue>(parameter);
    values_.emplace(parameter.name, value);
    return value;
}

std::shared_ptr<ParameterValue> EffectPool::Find(const std::string& name) const
{
    auto found = values_.find(name);
    return found == values_.end() ? nullptr : found->second;
}

}  // namespace varnholm::d3dx9

using namespace varnholm::d3dx9;

// Allocation uses nothrow new, so a failure returns E_OUTOFMEMORY instead of throwing an exception
// through the API.
HRESULT WINAPI D3DXCreateEffectPool(LPD3DXEFFECTPOOL* pool)
{
    if (pool == nullptr)
        return D3DERR_INVALIDCALL;
    *pool = new (std::nothrow) EffectPool();
    return *pool != nullptr ? D3D_OK : E_OUTOFMEMORY;
}
