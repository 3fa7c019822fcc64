#pragma once
// The camera's tour through the scene along recorded camera paths (".cam"
// files below the media root). One path plays from its first key to its last;
// then another is chosen at random among those not yet played in this cycle,
// until all have played and a new cycle begins. The picture fades from black
// over the first 10 path time units of each path and to black over its last 10.
//
// A ".cam" file is a "UDF Binary 1.0" file whose root's children are keys:
// a child of type name "pos" a position key, any other a rotation key, each
// child's data one 32-byte AnimationKey (time in path units, then x, y, z or
// the quaternion x, y, z, w).

#include <cstdint>

#include "foundation/Clock.h"
#include "foundation/List.h"
#include "foundation/String.h"
#include "scene/CameraPath.h"

class FileProvider;
class FreeCamera;

class CameraPathTour
{
public:
    // Path time units a millisecond: 100 units take 10 s.
    static constexpr float DefaultSpeed = 0.01f;
    // Path time units over which a path fades in and out.
    static constexpr float FadeLength = 10.0f;

    // The tour places this camera; it must outlive the tour.
    explicit CameraPathTour(FreeCamera& camera) : camera_(camera) {}
    CameraPathTour(const CameraPathTour&) = delete;
    CameraPathTour& operator=(const CameraPathTour&) = delete;

    // Where path files are found: "<media root>/<name>", a loose disk file
    // first, then the member of archive (not owned; may be null).
    void SetMedia(FileProvider* archive, const String& mediaRoot);
    // Appends a path file name to the names still to play.
    void AddPathName(const String& name);

    // Empties the path, then loads the keys of the file (keys of fewer than
    // 32 bytes are skipped). True when the path can be played: it has keys
    // and its time range ends after it starts; otherwise the path is left
    // empty. A file that does not open or read leaves it empty too.
    bool LoadCameraPath(const String& name);

    // The first path: playback on, path clock 0; when there are names, one at
    // random (a path that cannot be played goes to the played list and the
    // next is tried, each at most once), the clock at its start and the
    // camera placed there. Without a playable path the camera stays.
    void Start();
    // Restarts the stopwatch the path clock advances by.
    void RestartClock() { stopwatch_.Restart(); }

    // One frame: evaluates the path at the path clock, advances the clock by
    // the milliseconds since the last advance, and at the path's end goes on
    // to the next path (placed at its start). Then places the camera. True
    // when a new path started. Nothing without a playable path.
    bool Step();

    // The opacity of the black fade over the picture near either end of the
    // path: 1 - 0.1 d, d the path units from the start while under 10, else
    // the path units to the end while under 10. False when there is no fade.
    bool FadeOpacity(float& opacity);

    bool IsPlaying() const { return playback_; }
    float GetPathClock() const { return pathClock_; }
    // The names still to play in this cycle; the current path's at the cursor.
    const List<String>& GetNames() const { return names_; }
    const List<String>& GetPlayed() const { return played_; }
    // The current path's name; empty when none plays.
    String GetCurrentName() const;
    CameraPath& GetPath() { return path_; }

private:
    // Moves the current name to the played list, refilling the names from
    // it when they run out, and advances the cursor by rand() mod count.
    void ChooseNextPath();
    // Loads the name at the cursor; when it cannot be played, moves on as
    // ChooseNextPath does until a playable one loads, trying each name once.
    // False (path left empty) when none can be played.
    bool LoadPlayablePath();
    void MoveCurrentToPlayed();
    void AdvanceCursorAtRandom();
    // Path clock to the range start, path evaluated there, camera placed.
    void BeginPath();
    void ApplyPathToCamera();

    FreeCamera& camera_;
    FileProvider* archive_ = nullptr;
    String mediaRoot_ = "Media";
    List<String> names_;
    List<String> played_;
    bool playback_ = true;
    float pathClock_ = 0.0f;
    float speed_ = DefaultSpeed;
    Stopwatch stopwatch_;
    CameraPath path_;
};
