// Application: the vertex-declaration cache.
#include "device/Application.h"

IDirect3DVertexDeclaration9* Application::GetVertexDeclaration(const VertexFormat& format)
{
    IDirect3DVertexDeclaration9* declaration = nullptr;
    if (declarationCache_.Find(format, declaration))
        return declaration;
    // With no current device nothing is created or cached, so a later call for the same format
    // tries again; only a miss ever reaches the device.
    if (CurrentDevice == nullptr ||
        FAILED(CurrentDevice->CreateVertexDeclaration(format.GetElements(), &declaration)))
        return nullptr;
    declarationCache_.Insert(format, declaration);
    return declaration;
}

void Application::ClearDeclarationCache()
{
    // Each cached declaration holds the reference from CreateVertexDeclaration, so every non-null
    // entry is released once, walking count entries from the cursor, before the map's entries are
    // cleared.
    auto* entry = declarationCache_.cursor;
    for (int i = 0; i < declarationCache_.count; ++i, entry = entry->next)
    {
        if (entry->value != nullptr)
            entry->value->Release();
    }
    declarationCache_.Clear();
}
