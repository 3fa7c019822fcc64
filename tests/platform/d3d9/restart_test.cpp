// A Direct3D object asked for while the display could not be reached is
// refused, and a later request, once it can, is answered: the first failed
// start is not kept for the whole process. Needs a process in which video
// was never started, so this program holds nothing else.

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include "d3d9.h"

TEST(Direct3DRestart, AFailedFirstStartIsTriedAgain)
{
    // A video driver that does not exist stands for a display out of reach.
    ASSERT_TRUE(SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "nonexistent", SDL_HINT_OVERRIDE));
    EXPECT_EQ(Direct3DCreate9(D3D_SDK_VERSION), nullptr);
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);

    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    EXPECT_GE(d3d->GetAdapterCount(), 1u);
    EXPECT_EQ(d3d->Release(), 0u);
}
