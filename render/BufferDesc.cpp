#include "render/BufferDesc.h"

bool BufferDesc::Equals(const BufferDesc& other) const
{
    if (kind != other.kind)
        return false;
    // An option set on one side only still asks for the comparison: otherwise a description that
    // asked for a dynamic pool would match a static buffer made for a description that did not.
    const std::uint32_t given = options | other.options;
    if (kind == KindVertex && !vertexFormat.Equals(other.vertexFormat))
        return false;
    if (kind == KindIndex && (given & OptionCompareIndexFormat) && indexFormat != other.indexFormat)
        return false;
    if ((given & OptionPool) && pool != other.pool)
        return false;
    return !(given & OptionUsage) || usage == other.usage;
}
