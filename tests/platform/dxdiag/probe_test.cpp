/*
 * Checks the other case: when a core context can be made, ProbeInstalledDirectX reports DirectX
 * 9.0c and lists d3d9.dll among the system files.
 */
#include <gtest/gtest.h>

#include "platform/dxdiag/installed_directx.h"

namespace
{

TEST(DirectXProbe, CoreContextMeansDirectX9c)
{
    ASSERT_TRUE(varnholm::dxdiag::CanMakeCoreContext());
    const auto installed = varnholm::dxdiag::ProbeInstalledDirectX();
    ASSERT_TRUE(installed.reported.has_value());
    EXPECT_EQ(installed.reported->major, 9u);
    EXPECT_EQ(installed.reported->minor, 0u);
    EXPECT_EQ(installed.reported->letter, 'c');
    EXPECT_TRUE(installed.systemFiles.contains("d3d9.dll"));
}

}  // namespace
