/*
 * Checks Settings and SnowSettings against a registry kept in a file by ScopedRegistry. The tests
 * cover loading on an empty account, saving and loading back into fresh objects, reading values
 * written straight to the key, and RestoredDefaults.
 */
#include "saver/Settings.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>

#include "saver/TemporaryFolder.h"
#include "win32_testing.h"
#include "windows.h"

namespace
{

// Every test gets its own registry file in a fresh temporary folder.
class SettingsTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_FALSE(folder_.Path().empty()); }

    bool RegistryFileExists() const { return std::filesystem::exists(file_); }

    // Writes a REG_DWORD under HKEY_CURRENT_USER\SettingsKeyName without going through Settings,
    // so Load can be tested on values it did not write; a failed ASSERT only leaves this helper.
    void WriteRaw(const char* name, DWORD value)
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, SettingsKeyName, 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                                  nullptr),
                  static_cast<LONG>(ERROR_SUCCESS));
        RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
        RegCloseKey(key);
    }

    TemporaryFolder folder_;
    // Declaration order puts folder_ before file_ before registry_, and each needs the one before
    // it.
    const std::string file_ = folder_.File("registry");
    varnholm::testing::ScopedRegistry registry_{file_};
};

// The state a first start has; RestoredDefaults matches it except for ExitOnMM.
void ExpectFirstStartDefaults(const Settings& settings)
{
    EXPECT_TRUE(settings.UseDesktop);
    EXPECT_FALSE(settings.ShowFps);
    EXPECT_EQ(settings.Width, 800);
    EXPECT_EQ(settings.Height, 600);
    EXPECT_EQ(settings.Depth, 32);
    EXPECT_EQ(settings.Adapter, 0);
    EXPECT_EQ(settings.Gamma, 0);
    EXPECT_EQ(settings.Volume, 80);
    EXPECT_TRUE(settings.Music);
    EXPECT_TRUE(settings.Sound);
    EXPECT_FALSE(settings.ExitOnMM);
    EXPECT_TRUE(settings.ShowTime);
    EXPECT_FALSE(settings.TimeStyle);
}

TEST_F(SettingsTest, FreshAccountKeepsDefaultsAndWritesNothing)
{
    Settings settings;
    SnowSettings snow;
    EXPECT_TRUE(snow.Load());
    // Load succeeds with nothing stored and keeps every default.
    EXPECT_TRUE(settings.Load());

    ExpectFirstStartDefaults(settings);
    EXPECT_TRUE(snow.UseShaders);
    EXPECT_EQ(snow.SnowQuality, 1);
    // Loading creates no registry file.
    EXPECT_FALSE(RegistryFileExists());
}

TEST_F(SettingsTest, SavedValuesComeBackInTheNextRun)
{
    Settings saved;
    saved.UseDesktop = false;
    saved.ShowFps = true;
    saved.Width = 1024;
    saved.Height = 768;
    saved.Depth = 16;
    saved.Adapter = 0;
    // -100 checks that a negative value survives the round trip.
    saved.Gamma = -100;
    saved.Volume = 0;
    saved.Music = false;
    saved.Sound = false;
    saved.ExitOnMM = true;
    saved.ShowTime = false;
    saved.TimeStyle = true;
    SnowSettings savedSnow;
    savedSnow.UseShaders = false;
    savedSnow.SnowQuality = 2;
    ASSERT_TRUE(savedSnow.Save());
    ASSERT_TRUE(saved.Save());
    EXPECT_TRUE(RegistryFileExists());

    Settings loaded;
    SnowSettings loadedSnow;
    ASSERT_TRUE(loadedSnow.Load());
    ASSERT_TRUE(loaded.Load());
    EXPECT_FALSE(loaded.UseDesktop);
    EXPECT_TRUE(loaded.ShowFps);
    EXPECT_EQ(loaded.Width, 1024);
    EXPECT_EQ(loaded.Height, 768);
    EXPECT_EQ(loaded.Depth, 16);
    EXPECT_EQ(loaded.Gamma, -100);
    EXPECT_EQ(loaded.Volume, 0);
    EXPECT_FALSE(loaded.Music);
    EXPECT_FALSE(loaded.Sound);
    EXPECT_TRUE(loaded.ExitOnMM);
    EXPECT_FALSE(loaded.ShowTime);
    EXPECT_TRUE(loaded.TimeStyle);
    EXPECT_FALSE(loadedSnow.UseShaders);
    EXPECT_EQ(loadedSnow.SnowQuality, 2);
}

TEST_F(SettingsTest, AbsentValuesKeepDefaultsAndAnyNonZeroIsTrue)
{
    // -40 is written as its unsigned 32-bit pattern and read back as -40, so Load treats the value
    // as signed.
    WriteRaw("Gamma", static_cast<DWORD>(-40));
    // Any non-zero value, 7 here, loads as true.
    WriteRaw("ShowFps", 7);
    WriteRaw("Volume", 250);  // not range-tested when read

    Settings settings;
    ASSERT_TRUE(settings.Load());
    EXPECT_EQ(settings.Gamma, -40);
    EXPECT_TRUE(settings.ShowFps);
    EXPECT_EQ(settings.Volume, 250);
    // Values that were not written keep their defaults.
    EXPECT_EQ(settings.Width, 800);
    EXPECT_TRUE(settings.Music);
    EXPECT_FALSE(settings.ExitOnMM);
}

TEST_F(SettingsTest, RestoredDefaultsExitOnMouseMove)
{
    Settings restored = Settings::RestoredDefaults();
    EXPECT_TRUE(restored.ExitOnMM);
    // Cleared so the other fields can be compared with the first-start defaults.
    restored.ExitOnMM = false;
    ExpectFirstStartDefaults(restored);
}

}  // namespace
