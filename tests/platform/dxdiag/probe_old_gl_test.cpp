/*
 * Checks that when no core context can be made, ProbeInstalledDirectX reports no DirectX version,
 * and its system files include dinput8.dll but not d3d9.dll.
 */
#include <gtest/gtest.h>

#include "platform/dxdiag/installed_directx.h"

namespace
{

TEST(DirectXProbe, WithoutCoreContextNothingIsReported)
{
    EXPECT_FALSE(varnholm::dxdiag::CanMakeCoreContext());
    const auto installed = varnholm::dxdiag::ProbeInstalledDirectX();
    EXPECT_FALSE(installed.reported.has_value());
    EXPECT_FALSE(installed.systemFiles.contains("d3d9.dll"));
    EXPECT_TRUE(installed.systemFiles.contains("dinput8.dll"));
}

}  // namespace
