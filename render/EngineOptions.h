#pragma once
// The engine's global switches, built before the program's entry function runs.

struct EngineOptions
{
    // Copied into every effect material's effect descriptor: compile from source even when
    // a compiled effect is cached.
    bool alwaysCompileEffects = false;
    // Copied into every effect material's effect descriptor: write a compiled effect to
    // its cache file.
    bool saveCompiledEffects = true;
    // New scene load options get the load flags 3 (optimise meshes, save generated normal
    // maps) instead of 1.
    bool sceneLoadFlag2 = true;
};

extern EngineOptions TheEngineOptions;
