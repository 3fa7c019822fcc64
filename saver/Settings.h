#pragma once
// The screensaver's user settings: four-byte values under one key of the
// current user, read at the start of every run and written only when the
// settings dialog is confirmed.

#include <cstdint>

// The key every setting lives under (below HKEY_CURRENT_USER).
extern const char* const SettingsKeyName;

// The settings of the saver shell, at their first-start defaults.
struct Settings
{
    bool UseDesktop = true;
    bool ExitOnMM = false;
    bool ShowTime = true;
    bool TimeStyle = false;
    bool Music = true;
    bool Sound = true;
    std::int32_t Volume = 80;
    bool ShowFps = false;
    std::int32_t Gamma = 0;
    std::int32_t Adapter = 0;
    std::int32_t Width = 800;
    std::int32_t Height = 600;
    std::int32_t Depth = 32;

    // What "Restore Defaults" sets: the defaults, except that a mouse
    // movement ends the screensaver.
    static Settings RestoredDefaults();

    // Reads every value present under the key; absent values keep what is
    // held. False (nothing changed) when the key cannot be opened.
    bool Load();
    // Writes every value; false when the key cannot be opened.
    bool Save() const;
};

// The two settings the snow scene adds.
struct SnowSettings
{
    bool UseShaders = true;
    std::int32_t SnowQuality = 1;  // 0 less, 1 normal, 2 lots of snow

    bool Load();
    bool Save() const;
};
