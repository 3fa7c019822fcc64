#pragma once
// A renderable that counts its destructions, so that tests see every
// renderable (and with it its node) die exactly once, with its owner.

#include "scene/SceneObject.h"

class CountedRenderable : public SceneObject
{
public:
    explicit CountedRenderable(int* destroyed) : destroyed_(destroyed) {}
    ~CountedRenderable() override { ++*destroyed_; }
    Status Draw(MaterialSet&) override { return StatusOk; }

private:
    int* destroyed_;
};
