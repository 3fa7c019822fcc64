/*
 * Compiles one effect source with one macro set through D3DX. Macros become a null-terminated
 * D3DXMACRO array. An effect compiler is created from the text, and its compiled bytes are copied
 * out. Released holders free every COM object on each return path.
 */
#include "EffectCompile.h"

#include "d3dx9.h"

namespace varnholm::effects
{
namespace
{

// Releases a COM-style object when it goes out of scope.
template <typename T>
struct Released
{
    T* object = nullptr;
    ~Released()
    {
        // A holder that was never filled stays null and releases nothing.
        if (object)
            object->Release();
    }
};

std::string BufferText(ID3DXBuffer* buffer)
{
    if (buffer == nullptr)
        return std::string();
    std::string text(static_cast<const char*>(buffer->GetBufferPointer()), buffer->GetBufferSize());
    // Strips trailing newlines and NUL bytes, so the message ends cleanly before callers add text.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\0'))
        text.pop_back();
    return text;
}

}  // namespace

bool CompileEffect(const std::string& source, const std::string& sourceName, const Array<MacroDefinition>& macros,
                   std::vector<uint8_t>& compiled, std::string& error)
{
    std::vector<D3DXMACRO> defines;
    for (const MacroDefinition& macro : macros)
        defines.push_back({macro.name.Text(), macro.definition.Text()});
    // D3DX finds the end of the macro array by an entry whose name is null.
    defines.push_back({nullptr, nullptr});

    Released<ID3DXEffectCompiler> compiler;
    Released<ID3DXBuffer> errors;
    if (FAILED(D3DXCreateEffectCompiler(source.data(), static_cast<UINT>(source.size()), defines.data(), nullptr, 0,
                                        &compiler.object, &errors.object)))
    {
        // The compiler names the source "effect": name the file instead.
        std::string message = BufferText(errors.object);
        // A starts-with test: only a message that begins with "effect(" is renamed. Replacing the
        // six letters keeps the parenthesis, so "effect(12): ..." becomes "<sourceName>(12): ...".
        if (message.rfind("effect(", 0) == 0)
            message.replace(0, 6, sourceName);
        // With no message text, the error still names the source.
        error = message.empty() ? sourceName + ": cannot be compiled" : message;
        return false;
    }
    Released<ID3DXBuffer> binary;
    if (FAILED(compiler.object->CompileEffect(0, &binary.object, nullptr)))
    {
        error = sourceName + ": the compiler produced nothing";
        return false;
    }
    const auto* bytes = static_cast<const uint8_t*>(binary.object->GetBufferPointer());
    // Copies the bytes while binary still holds the buffer; it is released when the function
    // returns.
    compiled.assign(bytes, bytes + binary.object->GetBufferSize());
    return true;
}

}  // namespace varnholm::effects
