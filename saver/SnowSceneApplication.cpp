#include "saver/SnowSceneApplication.h"

#include <new>

namespace
{
SnowSceneApplication* instance = nullptr;
}

SaverApplication* SnowSceneApplication::Instance()
{
    if (!instance)
    {
        instance = new (std::nothrow) SnowSceneApplication();
    }
    return instance;
}

SnowSceneApplication::~SnowSceneApplication()
{
    if (instance == this)
    {
        instance = nullptr;
    }
}
