#pragma once
// A value-type set of material layers that scene nodes, render items, GUI
// meshes and particle emitters hold and copy freely.

class MaterialSet
{
public:
    MaterialSet() = default;
    MaterialSet(const MaterialSet& other) { Assign(other); }
    MaterialSet& operator=(const MaterialSet& other)
    {
        Assign(other);
        return *this;
    }
    ~MaterialSet() = default;

    // Makes this set a copy of other.
    void Assign(const MaterialSet& other);
};
