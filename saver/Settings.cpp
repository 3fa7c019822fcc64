/*
 * Stores the shell's and the snow scene's settings as four-byte values under one key of the
 * current user. Each Load or Save opens the key through a scoped wrapper, reads or writes each
 * value by name, and closes the key when the wrapper goes out of scope. A key that cannot be
 * opened makes the call return false, and no field or value is touched.
 */
#include "saver/Settings.h"

#include "windows.h"

const char* const SettingsKeyName = "Software\\Orvane Studio\\Varnholm 3D Screensaver";

namespace
{

// The settings key, opened (created when missing) for one access and closed at scope end.
class SettingsKey
{
public:
    explicit SettingsKey(REGSAM access)
    {
        // RegCreateKeyExA opens the key or creates it when it is missing, so a read on a first run
        // finds an empty key and keeps every default.
        if (RegCreateKeyExA(HKEY_CURRENT_USER, SettingsKeyName, 0, nullptr, 0, access, nullptr, &key_,
                            nullptr) != static_cast<LONG>(ERROR_SUCCESS))
        {
            // After a failed open, key_ stays null; IsOpen reports that, and the destructor skips
            // the close.
            key_ = nullptr;
        }
    }
    ~SettingsKey()
    {
        if (key_ != nullptr)
        {
            RegCloseKey(key_);
        }
    }
    // Copying is deleted so that one handle is never closed twice.
    SettingsKey(const SettingsKey&) = delete;
    SettingsKey& operator=(const SettingsKey&) = delete;

    bool IsOpen() const { return key_ != nullptr; }

    void Read(const char* name, std::int32_t& value) const
    {
        DWORD data = 0;
        DWORD type = 0;
        DWORD size = sizeof(data);
        // Only a four-byte result is taken. A missing value, or one of another size, leaves value
        // as it was; the registry type is not checked.
        if (RegQueryValueExA(key_, name, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size) ==
                static_cast<LONG>(ERROR_SUCCESS) &&
            size == sizeof(data))
        {
            value = static_cast<std::int32_t>(data);
        }
    }
    void Read(const char* name, bool& value) const
    {
        // Starting from the held value means a missing value keeps it, and any nonzero number
        // reads as true.
        std::int32_t number = value ? 1 : 0;
        Read(name, number);
        value = number != 0;
    }

    void Write(const char* name, std::int32_t value) const
    {
        // The int is stored bit for bit, so a gamma of -100 is written as a large DWORD and comes
        // back as -100 through Read's cast.
        const DWORD data = static_cast<DWORD>(value);
        RegSetValueExA(key_, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof(data));
    }
    void Write(const char* name, bool value) const { Write(name, std::int32_t{value ? 1 : 0}); }

private:
    HKEY key_ = nullptr;
};

}  // namespace

Settings Settings::RestoredDefaults()
{
    Settings restored;
    restored.ExitOnMM = true;
    return restored;
}

bool Settings::Load()
{
    const SettingsKey key(KEY_READ);
    if (!key.IsOpen())
    {
        return false;
    }
    key.Read("UseDesktop", UseDesktop);
    key.Read("ShowFps", ShowFps);
    key.Read("Width", Width);
    key.Read("Height", Height);
    key.Read("Depth", Depth);
    key.Read("Adapter", Adapter);
    key.Read("Gamma", Gamma);
    key.Read("Volume", Volume);
    key.Read("Music", Music);
    key.Read("Sound", Sound);
    key.Read("ExitOnMM", ExitOnMM);
    key.Read("ShowTime", ShowTime);
    key.Read("TimeStyle", TimeStyle);
    return true;
}

bool Settings::Save() const
{
    const SettingsKey key(KEY_WRITE);
    if (!key.IsOpen())
    {
        return false;
    }
    key.Write("UseDesktop", UseDesktop);
    key.Write("ShowFps", ShowFps);
    key.Write("Width", Width);
    key.Write("Height", Height);
    key.Write("Depth", Depth);
    key.Write("Adapter", Adapter);
    key.Write("Gamma", Gamma);
    key.Write("Volume", Volume);
    key.Write("Music", Music);
    key.Write("Sound", Sound);
    key.Write("ExitOnMM", ExitOnMM);
    key.Write("ShowTime", ShowTime);
    key.Write("TimeStyle", TimeStyle);
    return true;
}

bool SnowSettings::Load()
{
    const SettingsKey key(KEY_READ);
    if (!key.IsOpen())
    {
        return false;
    }
    // The snow values share the shell's key, so their names must not collide with the shell's
    // value names.
    key.Read("UseShaders", UseShaders);
    key.Read("SnowQuality", SnowQuality);
    return true;
}

bool SnowSettings::Save() const
{
    const SettingsKey key(KEY_WRITE);
    if (!key.IsOpen())
    {
        return false;
    }
    key.Write("UseShaders", UseShaders);
    key.Write("SnowQuality", SnowQuality);
    return true;
}
