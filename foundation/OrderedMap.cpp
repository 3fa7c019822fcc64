#include "foundation/OrderedMap.h"

// Defined out of line so that the class table of ContainerBase lives in one object file.
ContainerBase::~ContainerBase() = default;
