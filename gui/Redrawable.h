#pragma once

// Something whose drawing can be asked to be rebuilt at the next GUI draw.
class Redrawable
{
public:
    virtual ~Redrawable() = default;
    virtual void Redraw() = 0;
};
