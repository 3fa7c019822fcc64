#include "render/LightSlots.h"

#include "device/CurrentDevice.h"
#include "device/DeviceStateCache.h"

namespace
{

void Append(LightSlots::LightOrder& order, const SharedPtr<Light>& light)
{
    order.cursor = order.first->prev;
    order.Insert(light, NoValue{}, 1);
}

void Prepend(LightSlots::LightOrder& order, const SharedPtr<Light>& light)
{
    order.cursor = order.first;
    order.Insert(light, NoValue{}, 0);
}

}  // namespace

LightSlots::LightSlots() = default;

LightSlots::~LightSlots() = default;

LightSlots& LightSlots::Instance()
{
    static LightSlots slots;
    return slots;
}

void LightSlots::Apply(const LightSet& set)
{
    // Joining the device objects once per call is a lookup; it keeps the slots told of resets
    // whichever application holds the device.
    Register();
    if (CurrentDevice != device_)
    {
        Forget();
        device_ = CurrentDevice;
    }

    DeviceStateCache::SetRenderState(D3DRS_AMBIENT, set.GetAmbient().ToArgbPacked());

    // Leavers first: the device enables at most eight lights at once.
    LightOrder::Node* entry = enabled_.first;
    for (int i = 0, count = enabled_.count; i < count; ++i)
    {
        LightOrder::Node* next = entry->next;
        if (!set.Contains(entry->key))
        {
            const SharedPtr<Light> light = entry->key;
            enabled_.Erase(light);
            Disable(light);
        }
        entry = next;
    }

    const LightSet::LightMap& lights = set.Lights();
    const LightSet::LightMap::Node* member = lights.first;
    for (int i = 0; i < lights.count; ++i, member = member->next)
    {
        const SharedPtr<Light>& light = member->key;
        if (enabled_.Contains(light))
            continue;
        if (disabled_.Contains(light))
        {
            disabled_.Erase(light);
        }
        else
        {
            const std::int32_t index = TakeIndex();
            if (index < 0)
                continue;
            light->SetDeviceIndex(index);
            if (CurrentDevice != nullptr)
                CurrentDevice->SetLight(static_cast<DWORD>(index), &light->GetRecord());
        }
        Enable(light);
    }
}

bool LightSlots::Invalidate()
{
    Forget();
    device_ = nullptr;
    return true;
}

void LightSlots::Forget()
{
    for (LightOrder* order : {&enabled_, &disabled_})
    {
        LightOrder::Node* entry = order->first;
        for (int i = 0; i < order->count; ++i, entry = entry->next)
        {
            entry->key->SetDeviceIndex(-1);
            entry->key->SetEnabled(false);
        }
        order->Clear();
    }
    freeIndices_.Reset(kHighestIndex);
}

void LightSlots::Disable(const SharedPtr<Light>& light)
{
    Prepend(disabled_, light);
    light->SetEnabled(false);
    if (CurrentDevice != nullptr)
        CurrentDevice->LightEnable(static_cast<DWORD>(light->GetDeviceIndex()), FALSE);
}

std::int32_t LightSlots::TakeIndex()
{
    const std::int32_t index = freeIndices_.Acquire();
    if (index >= 0 || disabled_.count == 0)
        return index;
    // The last entry of disabled was disabled longest ago. It keeps recording the index it lost,
    // and gets a new one when it comes back.
    const SharedPtr<Light> oldest = disabled_.first->prev->key;
    disabled_.Erase(oldest);
    return oldest->GetDeviceIndex();
}

void LightSlots::Enable(const SharedPtr<Light>& light)
{
    if (CurrentDevice != nullptr &&
        FAILED(CurrentDevice->LightEnable(static_cast<DWORD>(light->GetDeviceIndex()), TRUE)))
    {
        // Refused (the device's limit): the light keeps its index and waits among the disabled.
        Prepend(disabled_, light);
        light->SetEnabled(false);
        return;
    }
    Append(enabled_, light);
    light->SetEnabled(true);
}
