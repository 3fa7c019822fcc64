/*
 * Implements the shared texture fixture. SetUp moves the working directory into the fixture's
 * temporary folder and installs a fake clock, and TearDown undoes both, so names in tests resolve
 * inside that folder. The writers hand bytes or text to the folder, and the image makers fill a
 * pixel vector for the fixture encoders. WriteCube draws six faces through D3DX and saves them as
 * a DDS file. Texel and SavePicture read results back, by locking a texture or by converting the
 * last picture.
 */
#include "TextureTest.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "d3dx9tex.h"
#include "foundation/Clock.h"
#include "image_fixtures.h"

namespace
{

// Shared by FakeClock and SetTime; SetUp resets it to 100000 so each test starts from the same
// time.
uint32_t fakeTime = 0;

uint32_t FakeClock()
{
    return fakeTime;
}

}  // namespace

void TextureTest::SetUp()
{
    // On failure the assertion returns from SetUp before previousFolder_ is set, which is why
    // TearDown checks for an empty string.
    ASSERT_TRUE(app.Ready());
    // Saved before the change so TearDown can return to it.
    previousFolder_ = std::filesystem::current_path().string();
    std::filesystem::current_path(folder.Path());
    fakeTime = 100000;
    Clock::SetTimeSource(&FakeClock);
}

void TextureTest::TearDown()
{
    Clock::SetTimeSource(nullptr);
    if (!previousFolder_.empty())
        std::filesystem::current_path(previousFolder_);
}

void TextureTest::WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) const
{
    // Built from the byte range, so zero bytes inside an image stay in the string.
    folder.Write(name, std::string(bytes.begin(), bytes.end()));
}

void TextureTest::WriteText(const std::string& name, const std::string& text) const
{
    folder.Write(name, text);
}

std::vector<uint8_t> TextureTest::SolidTga(uint32_t width, uint32_t height, uint32_t argb)
{
    // The product is taken in size_t; an 8 x 8 call gives 64 copies of argb.
    return varnholm::d3dx9::fixtures::MakeTga(width, height, std::vector<uint32_t>(size_t(width) * height, argb));
}

std::vector<uint8_t> TextureTest::SolidImage(const std::string& extension, uint32_t width, uint32_t height,
                                             uint32_t argb)
{
    using namespace varnholm::d3dx9::fixtures;
    const std::vector<uint32_t> pixels(size_t(width) * height, argb);
    if (extension == "png")
        return MakePng(width, height, pixels, true);
    if (extension == "jpg")
        return MakeJpeg(width, height, pixels);
    if (extension == "bmp")
        return MakeBmp(width, height, pixels);
    // Any other extension, such as "tga", "dds" or an upper-case name, gets a TGA.
    return MakeTga(width, height, pixels);
}

void TextureTest::WriteCube(const std::string& name, UINT size) const
{
    IDirect3DCubeTexture9* faces = nullptr;
    ASSERT_EQ(D3DXCreateCubeTexture(app.Device(), size, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &faces),
              D3D_OK);
    for (UINT face = 0; face < 6; ++face)
    {
        D3DLOCKED_RECT locked{};
        // FAIL returns from the function, so the texture is released first.
        if (faces->LockRect(D3DCUBEMAP_FACES(face), 0, &locked, nullptr, 0) != D3D_OK)
        {
            faces->Release();
            FAIL() << "face " << face << " does not lock";
        }
        for (UINT y = 0; y < size; ++y)
        {
            // Rows step by the locked pitch, which may be wider than size texels of 4 bytes.
            auto* row =
                reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * UINT(locked.Pitch));
            // Face 5, for instance, is 0xFF0000C8.
            std::fill(row, row + size, 0xFF000000u | face * 40);
        }
        faces->UnlockRect(D3DCUBEMAP_FACES(face), 0);
    }
    const HRESULT saved = D3DXSaveTextureToFileA(name.c_str(), D3DXIFF_DDS, faces, nullptr);
    faces->Release();
    // Checked only after Release, so the texture is freed whichever way the save went.
    ASSERT_EQ(saved, D3D_OK);
}

TextureRequest TextureTest::DiskRequest(const std::string& name, uint32_t flags)
{
    TextureRequest request;
    request.file = FileRef(name.c_str());
    request.flags = flags;
    return request;
}

Texture* TextureTest::Get(const std::string& name, uint32_t flags)
{
    TextureRequest request = DiskRequest(name, flags);
    // Any change GetTexture makes to the request stays in this local copy; tests that need to see
    // the file found call DiskRequest and GetTexture themselves.
    return manager.GetTexture(request);
}

uint32_t TextureTest::Texel(Texture* texture, UINT x, UINT y, UINT level)
{
    IDirect3DTexture9* d3d = texture->GetD3DTexture();
    D3DLOCKED_RECT locked{};
    // A texture with no 2D image, such as a cube, reads as 0, the same as a texel whose value is
    // 0.
    if (d3d == nullptr || FAILED(d3d->LockRect(level, &locked, nullptr, D3DLOCK_READONLY)))
        return 0;
    uint32_t value = 0;
    // Four bytes a texel: with a pitch of 32, texel (3, 4) starts at byte 4 * 32 + 3 * 4 = 140.
    std::memcpy(&value, static_cast<const uint8_t*>(locked.pBits) + y * UINT(locked.Pitch) + x * 4, 4);
    d3d->UnlockRect(level);
    return value;
}

bool TextureTest::SavePicture(const std::string& path) const
{
    const std::vector<uint8_t>& bgra = app.Picture();
    std::vector<uint32_t> argb;
    // Bytes come in B, G, R, A order and the stored alpha is replaced by 0xFF, so 10, 20, 30 give
    // 0xFF1E140A; trailing bytes short of a whole pixel are skipped.
    for (size_t i = 0; i + 3 < bgra.size(); i += 4)
        argb.push_back(0xFF000000u | uint32_t{bgra[i + 2]} << 16 | uint32_t{bgra[i + 1]} << 8 | bgra[i]);
    const std::vector<uint8_t> png = varnholm::d3dx9::fixtures::MakePng(OffscreenApplication::Width,
                                                                        OffscreenApplication::Height, argb, false);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    // False when the file could not be opened or the write failed.
    return static_cast<bool>(out);
}

void TextureTest::SetTime(uint32_t milliseconds)
{
    fakeTime = milliseconds;
}
