/*
 * Answers the settings dialog's display-mode questions from a Direct3D 9 object. Open makes the
 * object through the loader, and DesktopMode asks it for the default adapter's current mode.
 * EnumerateModes lends the object to the shared device enumeration and copies each adapter's mode
 * list into plain records. Close takes the object back from the enumeration and releases it, so
 * Open must come before the queries.
 */
#include "saver/Direct3DDisplayModes.h"

#include <utility>

#include "device/FormatFacts.h"

namespace
{

DisplayModeRecord RecordOf(const D3DDISPLAYMODE& mode)
{
    return DisplayModeRecord{mode.Width, mode.Height, mode.RefreshRate,
                             static_cast<std::uint32_t>(mode.Format)};
}

std::uint32_t BitsPerPixel(std::uint32_t format)
{
    const std::int32_t bits = GetFormatBitsPerPixel(static_cast<D3DFORMAT>(format));
    // A format the helper cannot size, reported as zero bits or fewer, gives 0.
    return bits > 0 ? static_cast<std::uint32_t>(bits) : 0u;
}

// Every value of a list from its first entry on; the cursor stays where it is.
template <typename T, typename Visit>
void ForEachFromFirst(const List<T>& list, Visit visit)
{
    // Follows next for Count() nodes from First(), so it relies on the list's count matching its
    // chain.
    auto* node = list.First();
    for (std::int32_t i = 0; i < list.Count(); ++i, node = node->next)
    {
        visit(node->value);
    }
}

}  // namespace

Direct3DDisplayModes::Direct3DDisplayModes(DeviceEnumeration& enumeration, Direct3DLoader load)
    : enumeration_(enumeration), load_(std::move(load))
{
}

Direct3DDisplayModes::~Direct3DDisplayModes()
{
    Close();
}

bool Direct3DDisplayModes::Open()
{
    // Releases any object from an earlier Open first; without a loader the object is null and the
    // result is false.
    Close();
    direct3d_ = load_ ? load_() : nullptr;
    return direct3d_ != nullptr;
}

DisplayModeRecord Direct3DDisplayModes::DesktopMode()
{
    D3DDISPLAYMODE mode{};
    if (direct3d_ == nullptr || FAILED(direct3d_->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode)))
    {
        return DisplayModeRecord{};
    }
    return RecordOf(mode);
}

std::vector<AdapterDisplayModes> Direct3DDisplayModes::EnumerateModes()
{
    std::vector<AdapterDisplayModes> adapters;
    enumeration_.SetDirect3D(direct3d_);
    if (!enumeration_.Enumerate())
    {
        return adapters;
    }
    ForEachFromFirst(enumeration_.GetAdapters(),
                     [&](const AdapterInfo* adapter)
                     {
                         AdapterDisplayModes modes;
                         modes.Ordinal = adapter->adapter;
                         ForEachFromFirst(adapter->displayModes, [&](const D3DDISPLAYMODE& mode)
                                          { modes.Modes.push_back(RecordOf(mode)); });
                         adapters.push_back(std::move(modes));
                     });
    return adapters;
}

void Direct3DDisplayModes::Close()
{
    // The enumeration's pointer is cleared only when it is still this object, and nulling
    // direct3d_ makes a second Close, as from the destructor, do nothing.
    if (enumeration_.GetDirect3D() == direct3d_)
    {
        enumeration_.SetDirect3D(nullptr);
    }
    if (direct3d_ != nullptr)
    {
        direct3d_->Release();
        direct3d_ = nullptr;
    }
}

FormatBitsFunction Direct3DDisplayModes::FormatBits() const
{
    return &BitsPerPixel;
}
