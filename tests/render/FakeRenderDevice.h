#pragma once
// The engine's application on the scripted Direct3D device: device objects
// register, declarations are made and every device call is recorded.

#include <gtest/gtest.h>

#include "FakeDirect3D.h"
#include "ScriptedApplication.h"
#include "device/DeviceStateCache.h"

class FakeRenderDevice : public ::testing::Test
{
protected:
    FakeRenderDevice()
    {
        direct3d.adapters = {FakeDirect3D::TypicalAdapter()};
        direct3d.device = &device;
    }
    ~FakeRenderDevice() override { DeviceStateCache::InvalidateAll(); }

    void SetUp() override
    {
        ASSERT_TRUE(application.Create(nullptr, nullptr));
        ASSERT_TRUE(application.SetMode(true));
    }

    // A reset as the frame check makes it: every device object invalidated, then restored.
    void ResetDevice()
    {
        device.cooperativeLevel = D3DERR_DEVICENOTRESET;
        ASSERT_TRUE(application.CheckDevice());
        ASSERT_EQ(device.cooperativeLevel, S_OK);
    }

    FakeDevice device;
    FakeDirect3D direct3d;
    ScriptedApplication application{&direct3d};
};
