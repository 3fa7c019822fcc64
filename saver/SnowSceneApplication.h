#pragma once
// The snowy village screensaver: the one application the program makes.

#include "saver/SaverApplication.h"

class SnowSceneApplication : public SaverApplication
{
public:
    // The one application, made on the first call and the same on later ones;
    // null when memory runs out. Deleting it lets a later call make a new one.
    static SaverApplication* Instance();
    ~SnowSceneApplication() override;

protected:
    SnowSceneApplication() = default;
};
