#include "render/MaterialSet.h"

void MaterialSet::Assign(const MaterialSet&) {}
