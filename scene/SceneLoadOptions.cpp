/*
 * Default load options take normal-map saving from the engine options.
 */
#include "scene/SceneLoadOptions.h"

#include "render/EngineOptions.h"

SceneLoadOptions::SceneLoadOptions()
    : flags(TheEngineOptions.sceneLoadFlag2 ? OptimizeMeshes | SaveNormalMaps : OptimizeMeshes)
{
}
