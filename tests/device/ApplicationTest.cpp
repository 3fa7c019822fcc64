/*
 * Drives the application base class against fake Direct3D and device objects. It covers settings
 * search on Create, device creation on SetMode, the invalidate and restore passes over registered
 * device objects, lost and reset devices in CheckDevice, caches dropped on reset, and window
 * messages. The fixture declares the fakes before the application, which holds references to them,
 * so the fakes are destroyed after it. Its destructor clears the static state cache so that cached
 * values do not carry into the next test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeDirect3D.h"
#include "ScriptedApplication.h"
#include "device/Application.h"
#include "device/DeviceStateCache.h"
#include "device/OcclusionQuery.h"

namespace
{

// Records the order of the calls it receives in a shared log.
class RecordingObject : public DeviceObject
{
public:
    RecordingObject(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}

    // Both calls append to the shared log, which must outlive the object. Restore answers with
    // restoreResult, so tests can script a failed restore.
    bool Restore() override
    {
        log_.push_back("restore " + name_);
        return restoreResult;
    }
    bool Invalidate() override
    {
        log_.push_back("invalidate " + name_);
        return true;
    }

    bool restoreResult = true;

private:
    std::string name_;
    std::vector<std::string>& log_;
};

class RecordingListener : public MessageListener
{
public:
    // Records each message number and returns 0, so tests can count what reached the listeners.
    LRESULT MsgProc(HWND, UINT message, WPARAM, LPARAM) override
    {
        messages.push_back(message);
        return 0;
    }
    std::vector<UINT> messages;
};

class ApplicationTest : public ::testing::Test
{
protected:
    ApplicationTest()
    {
        direct3d.adapters = {FakeDirect3D::TypicalAdapter()};
        direct3d.device = &device;
    }
    ~ApplicationTest() override { DeviceStateCache::InvalidateAll(); }

    void CreateAndSetMode(bool fullscreen = true)
    {
        ASSERT_TRUE(application.Create(nullptr, nullptr));
        ASSERT_TRUE(application.SetMode(fullscreen));
    }

    FakeDevice device;
    FakeDirect3D direct3d;
    ScriptedApplication application{&direct3d};
    std::vector<std::string> log;
};

}  // namespace

TEST(ApplicationBase, PublishesItselfAndFailsWithoutDirect3D)
{
    {
        ScriptedApplication application(nullptr);
        // The constructor publishes the application as CurrentApplication and the destructor
        // clears it. Without Direct3D every query fails, and the mode defaults to windowed and
        // inactive.
        EXPECT_EQ(CurrentApplication, &application);
        EXPECT_FALSE(application.Create(nullptr, nullptr));
        D3DDISPLAYMODE mode{};
        EXPECT_FALSE(application.GetAdapterDisplayMode(mode));
        EXPECT_FALSE(application.CheckDevice());
        EXPECT_TRUE(application.IsWindowed());
        EXPECT_FALSE(application.IsActive());
    }
    EXPECT_EQ(CurrentApplication, nullptr);
}

TEST_F(ApplicationTest, CreateFindsFullscreenAndWindowedSettings)
{
    ASSERT_TRUE(application.Create(nullptr, nullptr));
    EXPECT_EQ(application.GetDesktopMode().Width, 1024u);
    const DeviceSettings& fullscreen = application.GetFullscreenSettings();
    EXPECT_FALSE(fullscreen.windowed);
    EXPECT_EQ(fullscreen.displayMode.Width, 1024u);
    EXPECT_EQ(fullscreen.depthStencilFormat, D3DFMT_D24S8);
    const DeviceSettings& windowed = application.GetWindowedSettings();
    EXPECT_TRUE(windowed.windowed);
    EXPECT_EQ(windowed.backBufferFormat, D3DFMT_X8R8G8B8);
    // The application's reference raises the fake's count from 1 to 2. Releasing Direct3D brings
    // it back to 1.
    EXPECT_EQ(direct3d.references, 2);
    D3DDISPLAYMODE mode{};
    EXPECT_TRUE(application.GetAdapterDisplayMode(mode));
}

TEST_F(ApplicationTest, CreateReleasesDirect3DWhenNothingFits)
{
    // With no depth formats, the adapter offers no usable settings, so Create fails and gives its
    // reference back.
    direct3d.adapters[0].depthFormats.clear();
    EXPECT_FALSE(application.Create(nullptr, nullptr));
    EXPECT_EQ(application.GetDirect3D(), nullptr);
    EXPECT_EQ(direct3d.references, 1);
}

TEST_F(ApplicationTest, SetModeCreatesTheDeviceFromTheChosenSettings)
{
    RecordingObject early("early", log);
    // Registering before any device exists returns false, but the object is still restored once
    // SetMode creates the device. late, registered afterwards, returns true.
    EXPECT_FALSE(early.Register());  // no device yet: it waits for the first Restore
    CreateAndSetMode();

    EXPECT_EQ(CurrentDevice, &device);
    EXPECT_TRUE(application.IsActive());
    EXPECT_FALSE(application.IsWindowed());
    ASSERT_EQ(direct3d.createdWith.size(), 1u);
    // The fullscreen settings found by Create reach the device. They ask for 1024 by 768 with one
    // discarded back buffer, a discardable D24S8 depth buffer, 60 Hz, immediate presentation and
    // hardware vertex processing.
    const D3DPRESENT_PARAMETERS& parameters = direct3d.createdWith[0];
    EXPECT_EQ(parameters.BackBufferWidth, 1024u);
    EXPECT_EQ(parameters.BackBufferHeight, 768u);
    EXPECT_EQ(parameters.BackBufferFormat, D3DFMT_X8R8G8B8);
    EXPECT_EQ(parameters.BackBufferCount, 1u);
    EXPECT_EQ(parameters.SwapEffect, D3DSWAPEFFECT_DISCARD);
    EXPECT_EQ(parameters.Windowed, FALSE);
    EXPECT_EQ(parameters.EnableAutoDepthStencil, TRUE);
    EXPECT_EQ(parameters.AutoDepthStencilFormat, D3DFMT_D24S8);
    EXPECT_EQ(parameters.Flags, static_cast<DWORD>(D3DPRESENTFLAG_DISCARD_DEPTHSTENCIL));
    EXPECT_EQ(parameters.FullScreen_RefreshRateInHz, 60u);
    EXPECT_EQ(parameters.PresentationInterval, static_cast<UINT>(D3DPRESENT_INTERVAL_IMMEDIATE));
    EXPECT_EQ(direct3d.behaviorFlags[0], static_cast<DWORD>(D3DCREATE_HARDWARE_VERTEXPROCESSING));

    EXPECT_TRUE(application.SupportsOcclusionQueries());
    EXPECT_TRUE(application.SupportsPointSize());
    EXPECT_TRUE(application.SupportsVertexPointSize());
    EXPECT_EQ(log, (std::vector<std::string>{"restore early"}));

    RecordingObject late("late", log);
    EXPECT_TRUE(late.Register());  // the device exists: make resources now
}

TEST_F(ApplicationTest, RefusedDeviceLeavesNoDevice)
{
    ASSERT_TRUE(application.Create(nullptr, nullptr));
    DeviceSettings request;
    request.matchFlags = MatchMultiSample;
    // The search accepts four samples, but the fake refuses them at creation. SetMode therefore
    // fails and no device is published.
    request.multiSampleType = D3DMULTISAMPLE_4_SAMPLES;  // passes the search, refused at creation
    ASSERT_TRUE(application.GetEnumeration().FindBestSettings(request));
    application.SetDeviceSettings(request);
    direct3d.refusedMultiSample = {D3DMULTISAMPLE_4_SAMPLES};
    EXPECT_FALSE(application.SetMode(true));
    EXPECT_EQ(application.GetDevice(), nullptr);
    EXPECT_EQ(CurrentDevice, nullptr);
    EXPECT_FALSE(application.CheckDevice());
}

TEST_F(ApplicationTest, PassesRunNewestFirstThenOldestAndOncePerObject)
{
    RecordingObject a("a", log), b("b", log), c("c", log);
    // With a, b and c registered, the passes run the newest, c, first and then the rest from the
    // oldest: c, a, b. Registering b again does not move it. A device that needs a reset gets
    // every invalidate and then every restore, in that order.
    a.Register();
    b.Register();
    b.Register();  // a second registration changes nothing
    c.Register();
    CreateAndSetMode();
    EXPECT_EQ(log, (std::vector<std::string>{"restore c", "restore a", "restore b"}));

    log.clear();
    device.cooperativeLevel = D3DERR_DEVICENOTRESET;
    EXPECT_TRUE(application.CheckDevice());
    EXPECT_EQ(log, (std::vector<std::string>{"invalidate c", "invalidate a", "invalidate b", "restore c",
                                             "restore a", "restore b"}));

    // Unregistered objects leave the passes.
    log.clear();
    b.Unregister();
    application.SetMode(true);
    EXPECT_EQ(log, (std::vector<std::string>{"invalidate c", "invalidate a", "restore c", "restore a"}));
}

TEST_F(ApplicationTest, FailedRestoreStillRestoresEveryObjectThenInvalidatesAll)
{
    RecordingObject a("a", log), b("b", log);
    a.Register();
    b.Register();
    // b's restore fails, yet a is still restored, then every object is invalidated and SetMode
    // still succeeds. The failure shows only when CheckDevice resets the device and returns false.
    // Once b succeeds again, the next reset ends by restoring a.
    b.restoreResult = false;
    CreateAndSetMode();  // creation succeeds even so
    EXPECT_EQ(log, (std::vector<std::string>{"restore b", "restore a", "invalidate b", "invalidate a"}));

    log.clear();
    device.cooperativeLevel = D3DERR_DEVICENOTRESET;
    EXPECT_FALSE(application.CheckDevice());  // after a reset the failure shows
    EXPECT_EQ(log.back(), "invalidate a");

    b.restoreResult = true;
    device.cooperativeLevel = D3DERR_DEVICENOTRESET;
    EXPECT_TRUE(application.CheckDevice());
    EXPECT_EQ(log.back(), "restore a");
}

TEST_F(ApplicationTest, CheckDeviceResetsOnlyADeviceThatCanBeReset)
{
    RecordingObject object("object", log);
    object.Register();
    CreateAndSetMode();
    log.clear();

    // A lost device, or one with an internal driver error, is neither reset nor passed over, and
    // CheckDevice returns true.
    device.cooperativeLevel = D3DERR_DEVICELOST;
    EXPECT_TRUE(application.CheckDevice());
    device.cooperativeLevel = D3DERR_DRIVERINTERNALERROR;
    EXPECT_TRUE(application.CheckDevice());
    EXPECT_EQ(device.resets, 0);
    EXPECT_TRUE(log.empty());

    // A failed reset skips the frame and is tried again on the next one.
    device.cooperativeLevel = D3DERR_DEVICENOTRESET;
    // The first reset fails, so the objects stay invalidated and the frame is skipped with false.
    // The level is still DEVICENOTRESET, so the next call resets again with the stored 1024-wide
    // settings and restores the objects.
    device.resetResults = {D3DERR_DEVICELOST};
    EXPECT_FALSE(application.CheckDevice());
    EXPECT_EQ(log, (std::vector<std::string>{"invalidate object"}));
    EXPECT_TRUE(application.CheckDevice());
    EXPECT_EQ(device.resets, 2);
    EXPECT_EQ(log, (std::vector<std::string>{"invalidate object", "restore object"}));
    EXPECT_EQ(device.resetWith.back().BackBufferWidth, 1024u);
}

TEST_F(ApplicationTest, ResetForgetsTheStateCache)
{
    CreateAndSetMode();
    DeviceStateCache::SetRenderState(D3DRS_ZENABLE, 1);
    // The cache filters out the repeated value, so the device sees one call. After the reset, the
    // same value reaches the device again.
    DeviceStateCache::SetRenderState(D3DRS_ZENABLE, 1);
    EXPECT_EQ(device.calls, 1);
    device.cooperativeLevel = D3DERR_DEVICENOTRESET;
    ASSERT_TRUE(application.CheckDevice());
    DeviceStateCache::SetRenderState(D3DRS_ZENABLE, 1);
    EXPECT_EQ(device.calls, 2);
}

TEST_F(ApplicationTest, DeclarationsAreCachedUntilTheNextReset)
{
    VertexFormat format;
    format.AddElement(D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0);
    // A declaration needs a device. Once made, it is reused until a reset releases it, and the
    // next call makes a new one. A failed creation returns null and is not kept, so the following
    // call tries again.
    EXPECT_EQ(format.GetDeclaration(), nullptr);  // no device yet
    CreateAndSetMode();

    IDirect3DVertexDeclaration9* first = format.GetDeclaration();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(format.GetDeclaration(), first);
    EXPECT_EQ(device.declarationsMade, 1);

    device.cooperativeLevel = D3DERR_DEVICENOTRESET;
    ASSERT_TRUE(application.CheckDevice());
    EXPECT_EQ(device.declarations[0]->references, 0);  // released by the reset
    ASSERT_NE(format.GetDeclaration(), nullptr);
    EXPECT_EQ(device.declarationsMade, 2);

    VertexFormat other;
    other.AddElement(D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0);
    device.createDeclarationResult = E_OUTOFMEMORY;
    EXPECT_EQ(other.GetDeclaration(), nullptr);
    device.createDeclarationResult = S_OK;
    EXPECT_NE(other.GetDeclaration(), nullptr);
}

TEST_F(ApplicationTest, QueryMadeLazilyAfterAFailedRestoreIsDroppedBeforeTheReset)
{
    RecordingObject failing("failing", log);
    failing.Register();
    failing.restoreResult = false;
    CreateAndSetMode();

    // The objects stand invalidated; a query begun now makes its object lazily.
    OcclusionQuery query;
    // The failed restore left every object invalidated, so Begin makes its query on demand. The
    // reset must release that query, bringing its references to 0, before Restore makes a new one.
    ASSERT_TRUE(query.Begin());
    ASSERT_EQ(device.queries.size(), 1u);

    failing.restoreResult = true;
    device.cooperativeLevel = D3DERR_DEVICENOTRESET;
    EXPECT_TRUE(application.CheckDevice());  // the query was invalidated, so the reset succeeds
    EXPECT_EQ(device.queries[0]->references, 0);
    EXPECT_EQ(device.queries.size(), 2u);  // made again by Restore

    // The same holds for a mode change.
    failing.restoreResult = false;
    device.cooperativeLevel = D3DERR_DEVICENOTRESET;
    EXPECT_FALSE(application.CheckDevice());
    ASSERT_TRUE(query.Begin());
    ASSERT_EQ(device.queries.size(), 4u);  // the restore made one, the invalidation after it dropped it
    // SetMode must likewise release the fourth query, the one Begin made after the failed restore.
    application.SetMode(true);
    EXPECT_EQ(device.queries[3]->references, 0);
}

TEST_F(ApplicationTest, MessagesReachListenersFirst)
{
    RecordingListener listener;
    // Registered before any device, the listener still receives all seven messages, including
    // those the application answers itself.
    EXPECT_TRUE(listener.Register());
    CreateAndSetMode(true);

    // In fullscreen, move and monitor-power commands are swallowed with 1 and hit tests report the
    // client area. Power broadcasts answer 1 for wParam 0 and 7. WM_ACTIVATE with 0 deactivates
    // the application, and WA_ACTIVE reactivates it.
    EXPECT_EQ(application.MsgProc(nullptr, WM_SYSCOMMAND, SC_MOVE, 0), 1);
    EXPECT_EQ(application.MsgProc(nullptr, WM_SYSCOMMAND, SC_MONITORPOWER, 0), 1);
    EXPECT_EQ(application.MsgProc(nullptr, WM_NCHITTEST, 0, 0), HTCLIENT);
    EXPECT_EQ(application.MsgProc(nullptr, WM_POWERBROADCAST, 0, 0), 1);
    EXPECT_EQ(application.MsgProc(nullptr, WM_POWERBROADCAST, 7, 0), 1);
    application.MsgProc(nullptr, WM_ACTIVATE, 0, 0);
    EXPECT_FALSE(application.IsActive());
    application.MsgProc(nullptr, WM_ACTIVATE, WA_ACTIVE, 0);
    EXPECT_TRUE(application.IsActive());
    EXPECT_EQ(listener.messages.size(), 7u);

    // Closing returns 0, marks the application as quitting, and releases the device and Direct3D,
    // each back to the fake's single reference.
    EXPECT_EQ(application.MsgProc(nullptr, WM_CLOSE, 0, 0), 0);
    EXPECT_TRUE(application.IsQuitting());
    EXPECT_EQ(application.GetDevice(), nullptr);
    EXPECT_EQ(application.GetDirect3D(), nullptr);
    EXPECT_EQ(CurrentDevice, nullptr);
    EXPECT_EQ(device.references, 1);
    EXPECT_EQ(direct3d.references, 1);
}

TEST_F(ApplicationTest, WindowedModeLetsSystemCommandsThrough)
{
    CreateAndSetMode(false);
    EXPECT_TRUE(application.IsWindowed());
    EXPECT_EQ(direct3d.createdWith.back().Windowed, TRUE);
    EXPECT_EQ(direct3d.createdWith.back().FullScreen_RefreshRateInHz, 0u);
    // In windowed mode the system command is passed on to DefWindowProcA, and the device is
    // created with a refresh rate of 0.
    EXPECT_EQ(application.MsgProc(nullptr, WM_SYSCOMMAND, SC_MOVE, 0),
              DefWindowProcA(nullptr, WM_SYSCOMMAND, SC_MOVE, 0));

    // A size message that leaves the client size as it was resets nothing.
    application.MsgProc(nullptr, WM_SIZE, SIZE_MAXIMIZED, 0);
    application.MsgProc(nullptr, WM_SIZE, SIZE_RESTORED, 0);
    EXPECT_EQ(device.resets, 0);
}

TEST(ApplicationBase, DestructionInvalidatesAndReleasesEverything)
{
    FakeDevice device;
    FakeDirect3D direct3d;
    direct3d.adapters = {FakeDirect3D::TypicalAdapter()};
    direct3d.device = &device;
    std::vector<std::string> log;
    RecordingObject object("object", log);
    {
        ScriptedApplication application(&direct3d);
        // The object registers after the application exists but before Create, so SetMode restores
        // it. Destroying the application then invalidates it, brings both fakes back to one
        // reference and clears both globals.
        object.Register();
        ASSERT_TRUE(application.Create(nullptr, nullptr));
        ASSERT_TRUE(application.SetMode(true));
        log.clear();
    }
    EXPECT_EQ(log, (std::vector<std::string>{"invalidate object"}));
    EXPECT_EQ(CurrentApplication, nullptr);
    EXPECT_EQ(CurrentDevice, nullptr);
    EXPECT_EQ(device.references, 1);
    EXPECT_EQ(direct3d.references, 1);
    // Nothing left to register with.
    EXPECT_FALSE(object.Register());
    // This test has no fixture, so it clears the static state cache itself.
    DeviceStateCache::InvalidateAll();
}
