// D3DXCreateEffectCompiler, ID3DXEffectCompiler and D3DXCreateBuffer.

#include "d3d9types.h"
#include "d3dx9effect.h"
#include "platform/d3dx9/buffer.h"
#include "platform/d3dx9/effect_model.h"

#include <new>

namespace varnholm::d3dx9
{
namespace
{

// Holds the effect parsed by D3DXCreateEffectCompiler. Each CompileEffect call serialises it again
// into the .fxo container, and the flags are ignored.
class EffectCompiler final : public ComObject<ID3DXEffectCompiler>
{
public:
    explicit EffectCompiler(EffectDesc effect) : effect_(std::move(effect)) {}

    HRESULT CompileEffect(DWORD, LPD3DXBUFFER* effect, LPD3DXBUFFER* errorMessages) override
    {
        // Parsing already happened at creation, so this step never reports messages and the
        // pointer is only cleared.
        if (errorMessages)
            *errorMessages = nullptr;
        if (!effect)
            return D3DERR_INVALIDCALL;
        *effect = new (std::nothrow) Buffer(WriteEffectBinary(effect_));
        return *effect ? S_OK : E_OUTOFMEMORY;
    }

private:
    EffectDesc effect_;
};

}  // namespace
}  // namespace varnholm::d3dx9

using namespace varnholm::d3dx9;

// The out-pointer is nulled first, so it stays null when allocation fails. The buffer is numBytes
// zero bytes.
HRESULT WINAPI D3DXCreateBuffer(DWORD numBytes, LPD3DXBUFFER* buffer)
{
    if (!buffer)
        return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    try
    {
        *buffer = new Buffer(std::vector<uint8_t>(numBytes, 0));
    }
    catch (const std::bad_alloc&)
    {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

// Parsing happens here, not in CompileEffect, so any source error is reported from creation. The
// include handler and flags are unused.
HRESULT WINAPI D3DXCreateEffectCompiler(LPCSTR srcData, UINT srcDataLen, const D3DXMACRO* defines,
                                        LPD3DXINCLUDE, DWORD, LPD3DXEFFECTCOMPILER* compiler,
                                        LPD3DXBUFFER* parseErrors)
{
    if (parseErrors)
        *parseErrors = nullptr;
    // A null source with length 0 is accepted and compiles as empty text.
    if (!compiler || (!srcData && srcDataLen > 0))
        return D3DERR_INVALIDCALL;
    *compiler = nullptr;
    std::vector<MacroDefinition> macros;
    // The defines array ends at the first entry with a null Name; a null Definition becomes an
    // empty string.
    for (const D3DXMACRO* macro = defines; macro && macro->Name; ++macro)
        macros.push_back({macro->Name, macro->Definition ? macro->Definition : ""});
    EffectError error;
    std::optional<EffectDesc> effect =
        CompileEffectSource(std::string(srcData ? srcData : "", srcDataLen), macros, &error);
    if (!effect)
    {
        // The buffer holds the compiler's message as formatted by EffectError::Text, with a
        // trailing newline.
        if (parseErrors)
            *parseErrors = Buffer::FromText(error.Text("effect") + "\n");
        return E_FAIL;
    }
    *compiler = new EffectCompiler(std::move(*effect));
    return S_OK;
}
