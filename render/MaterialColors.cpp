/*
 * Compares the four colours through the Color getters, then the specular power by exact float
 * equality.
 */
#include "render/MaterialColors.h"

bool MaterialColors::Equals(const MaterialColors& other) const
{
    return GetDiffuse().Equals(other.GetDiffuse()) && GetAmbient().Equals(other.GetAmbient()) &&
           GetSpecular().Equals(other.GetSpecular()) && GetEmissive().Equals(other.GetEmissive()) &&
           power_ == other.power_;
}
