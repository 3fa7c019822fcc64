#pragma once
// One Direct3D occlusion query that survives device resets. Begin and End
// bracket a draw; the visible-pixel count is read later without waiting.

#include "d3d9.h"
#include "device/DeviceObject.h"

class OcclusionQuery : public DeviceObject
{
public:
    enum State : std::uint32_t
    {
        Idle = 0,
        Begun = 1,
        Ended = 2,
        ResultRead = 3,
        InvalidatedWithoutQuery = 4,
        InvalidatedWithQuery = 5,
    };

    // Registers with the application.
    OcclusionQuery();
    ~OcclusionQuery() override;

    bool Restore() override;
    bool Invalidate() override;

    // Starts counting (making the query on first use); restarts a begun query.
    bool Begin();
    bool End();
    // The count of the last Begin/End pair once the device has it; false while
    // it is not ready (ask again later), before End, and after it was read once.
    bool GetResult(DWORD& count);

    State GetState() const { return state_; }

private:
    bool CreateQuery();

    IDirect3DQuery9* query_ = nullptr;
    State state_ = Idle;
    DWORD result_ = 0;
};
