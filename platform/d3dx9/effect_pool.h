#pragma once
// Parameter values of effects, and the effect pool that holds the `shared` ones. This is the CPU
// half of the effect runtime: values, their conversions and the version counter that tells the GL
// half which uniforms to upload again.

#include "d3dx9effect.h"
#include "platform/d3dx9/com_object.h"
#include "platform/d3dx9/effect_model.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace varnholm::d3dx9
{

class ParameterValue
{
public:
    // Starts at the parameter's initial value.
    explicit ParameterValue(const Parameter& parameter);
    ~ParameterValue();
    ParameterValue(const ParameterValue&) = delete;
    ParameterValue& operator=(const ParameterValue&) = delete;

    const std::string& Name() const { return name_; }
    ParamType Type() const { return type_; }
    bool Shared() const { return shared_; }
    // Changes with every successful set; never 0.
    uint64_t Version() const { return version_; }

    // Setters follow D3DX's conversions: SetScalar writes an int, bool or float parameter
    // (converted), SetVector the first components of a float type, SetMatrix a float4x4.
    // D3DERR_INVALIDCALL for a type that cannot take the value.
    HRESULT SetScalar(float asFloat, int32_t asInt, bool isFloat);
    HRESULT SetVector(const float* values, uint32_t count);
    HRESULT SetMatrix(const float* values);
    // Holds a reference to `texture` (released on the next set and with the value).
    HRESULT SetTexture(IDirect3DBaseTexture9* texture);
    // An int, bool or float parameter as an integer.
    HRESULT GetInt(INT* value) const;

    const std::vector<float>& Floats() const { return floats_; }
    const std::vector<int32_t>& Ints() const { return ints_; }
    IDirect3DBaseTexture9* Texture() const { return texture_; }

private:
    void Touch();

    std::string name_;
    ParamType type_;
    bool shared_;
    std::vector<float> floats_;
    std::vector<int32_t> ints_;
    IDirect3DBaseTexture9* texture_ = nullptr;
    uint64_t version_ = 0;
};

// A float truncated towards zero as D3DX converts it; 0 when it does not fit an int.
int32_t TruncateToInt(float value);

// D3DXPARAMETER_DESC fields of a parameter type.
void DescribeType(ParamType type, D3DXPARAMETER_DESC& desc);

class EffectPool final : public ComObject<ID3DXEffectPool>
{
public:
    // The pool's value for a shared parameter: the one already there (the first declaration's
    // initial value stays) or a new one. Null, with the reason in `error`, when the name is held
    // with another type.
    std::shared_ptr<ParameterValue> Share(const Parameter& parameter, std::string* error);
    // The shared value of that name, or null.
    std::shared_ptr<ParameterValue> Find(const std::string& name) const;

private:
    std::map<std::string, std::shared_ptr<ParameterValue>> values_;
};

// The pool behind an interface pointer made by D3DXCreateEffectPool.
inline EffectPool* AsPool(ID3DXEffectPool* pool)
{
    return static_cast<EffectPool*>(pool);
}

}  // namespace varnholm::d3dx9
