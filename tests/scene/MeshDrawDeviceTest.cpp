// Mesh and skinned-mesh renderables on the offscreen device: the draw's
// failures and fog rule, and a strip that follows its two bones.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "PassThroughEffect.h"
#include "SceneDrawDevice.h"
#include "device/DeviceStateCache.h"
#include "render/DrawContext.h"
#include "render/GeometryCache.h"

namespace
{

const Color kRed = Color::FromRgb(1.0f, 0.0f, 0.0f);

class MeshDrawTest : public SceneDrawTest
{
protected:
    // Draws the renderable with the material and a context seen from the camera.
    Status DrawOnce(SceneObject& renderable, MaterialSet& material, std::uint32_t flags = 0)
    {
        DrawContext context;
        context.SetCamera(camera);
        context.SetWorld(Matrix::Identity);
        context.flags = flags;
        return DrawWithContext(renderable, material, context);
    }

    static std::int32_t Triangles()
    {
        std::int32_t triangles = 0;
        RenderStats::Instance().Current().GetChildValue(StatTriangles, triangles);
        return triangles;
    }
};

// A vertex as the application writes pre-transformed geometry: screen
// position, reciprocal w and colour.
struct ScreenVertex
{
    float x, y, z, rhw;
    D3DCOLOR colour;
};

}  // namespace

TEST_F(MeshDrawTest, DisabledMeshSucceedsWithoutDrawingAndNoContextFails)
{
    Look(Vector3(0.0f, 0.0f, -5.0f));
    std::unique_ptr<MeshData> mesh = BoxMesh();
    std::unique_ptr<MeshRenderable> renderable = RenderableOf(*mesh);
    MaterialSet material;
    Paint(material, kRed);

    EXPECT_TRUE(renderable->Draw(material).Failed());  // no draw context
    renderable->Disable();
    BeginFrame(kClear);
    EXPECT_TRUE(DrawOnce(*renderable, material).Succeeded());
    EndFrame("disabled");
    EXPECT_EQ(Triangles(), 0);
    EXPECT_EQ(CountColour(0, 0, 64, 16), kWidth * kHeight);
    EXPECT_EQ(material.drawContext, nullptr);
}

TEST_F(MeshDrawTest, MeshDrawsItsTrianglesWithItsMaterial)
{
    Look(Vector3(0.0f, 0.0f, -5.0f));
    std::unique_ptr<MeshData> mesh = BoxMesh();
    std::unique_ptr<MeshRenderable> renderable = RenderableOf(*mesh);
    MaterialSet material;
    Paint(material, kRed);
    BeginFrame(kClear);
    EXPECT_TRUE(DrawOnce(*renderable, material).Succeeded());
    EndFrame("box");
    EXPECT_EQ(Triangles(), 12);
    EXPECT_TRUE(IsRed(Centre()));
    EXPECT_EQ(renderable->GetConversionCount(), 1);
}

TEST_F(MeshDrawTest, EffectLayerAndPlainLayerMakeTwoConversions)
{
    Look(Vector3(0.0f, 0.0f, -5.0f));
    std::unique_ptr<MeshData> mesh = BoxMesh();
    std::unique_ptr<MeshRenderable> renderable = RenderableOf(*mesh);
    PassThroughEffect effect;
    MaterialSet material;
    material.layerCount = 2;
    material.layers[0].effect = &effect;
    Paint(material, kRed);
    BeginFrame(kClear);
    EXPECT_TRUE(DrawOnce(*renderable, material).Succeeded());
    EndFrame("two-layers");
    EXPECT_EQ(renderable->GetConversionCount(), 2);
    EXPECT_EQ(effect.layers, std::vector<int32_t>{0});
    EXPECT_EQ(Triangles(), 24);
    EXPECT_EQ(renderable->GetGeometry()->GetVertexFormat().GetStride(0), 32);  // the last layer's: fixed function

    // The same again uses the conversions made; an override draws both layers through itself.
    PassThroughEffect override;
    DrawContext context;
    context.SetCamera(camera);
    context.effectOverride = &override;
    EXPECT_TRUE(DrawWithContext(*renderable, material, context).Succeeded());
    EXPECT_EQ(renderable->GetConversionCount(), 2);
    EXPECT_EQ(override.layers, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(effect.layers, std::vector<int32_t>{0});
}

TEST_F(MeshDrawTest, PretransformedMeshDrawsWithFogOffAndLeavesFogAsItWas)
{
    // Geometry the caller fills itself, as the GUI does: two triangles over
    // the middle of the screen.
    MeshRenderable renderable;
    GeometryDesc desc;
    desc.vertexFormat.SetFromFvf(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    desc.streams[0].vertexFormat = desc.vertexFormat;
    desc.streams[0].stride = sizeof(ScreenVertex);
    desc.streams[0].size = 6 * sizeof(ScreenVertex);
    desc.streams[0].options = BufferDesc::OptionSize;
    ASSERT_TRUE(renderable.CreateGeometry(desc));
    BufferBlock* block = renderable.GetGeometry()->GetStreamBuffer(0)->Allocate(6 * sizeof(ScreenVertex), 0, nullptr);
    ASSERT_NE(block, nullptr);
    const D3DCOLOR white = 0xFFFFFFFFu;
    const ScreenVertex quad[6] = {{16, 16, 0.5f, 1, white}, {48, 16, 0.5f, 1, white}, {16, 48, 0.5f, 1, white},
                                  {16, 48, 0.5f, 1, white}, {48, 16, 0.5f, 1, white}, {48, 48, 0.5f, 1, white}};
    void* data = nullptr;
    ASSERT_TRUE(block->Lock(0, data));
    std::memcpy(data, quad, sizeof(quad));
    ASSERT_TRUE(block->Unlock());

    // Fog in red everywhere: geometry drawn with it would come out red.
    DeviceStateCache::SetRenderState(D3DRS_FOGENABLE, TRUE);
    DeviceStateCache::SetRenderState(D3DRS_FOGCOLOR, 0xFFFF0000u);
    BeginFrame(kClear);
    ASSERT_TRUE(renderable.GetGeometry()->Draw());
    EndFrame("fogged");
    EXPECT_TRUE(IsRed(Centre()));

    MaterialSet material;
    BeginFrame(kClear);
    EXPECT_TRUE(DrawOnce(renderable, material).Succeeded());
    EndFrame("pretransformed");
    const Pixel centre = Centre();
    EXPECT_GT(centre.r, 240);
    EXPECT_GT(centre.g, 240);
    EXPECT_GT(centre.b, 240);
    DWORD fog = FALSE;
    ASSERT_TRUE(DeviceStateCache::GetRenderState(D3DRS_FOGENABLE, fog));
    EXPECT_EQ(fog, static_cast<DWORD>(TRUE));

    // Fog off before the draw stays off.
    DeviceStateCache::SetRenderState(D3DRS_FOGENABLE, FALSE);
    EXPECT_TRUE(DrawOnce(renderable, material).Succeeded());
    ASSERT_TRUE(DeviceStateCache::GetRenderState(D3DRS_FOGENABLE, fog));
    EXPECT_EQ(fog, static_cast<DWORD>(FALSE));
}

TEST_F(MeshDrawTest, BatchWhoseBuffersCannotBeMadeIsNotDrawn)
{
    Look(Vector3(0.0f, 0.0f, -5.0f));
    std::unique_ptr<MeshData> mesh = BoxMesh();
    std::unique_ptr<MeshRenderable> renderable = RenderableOf(*mesh);
    // The vertex buffer can be made, the index buffer not: half a batch.
    renderable->GetGeometryDesc().indices.indexFormat = D3DFMT_A8R8G8B8;
    MaterialSet material;
    Paint(material, kRed);
    BeginFrame(kClear);
    EXPECT_TRUE(DrawOnce(*renderable, material).Failed());
    EndFrame("no-buffers");
    EXPECT_EQ(Triangles(), 0);
    EXPECT_EQ(CountColour(0, 0, 64, 16), kWidth * kHeight);
}

// A strip hung on two bones under its own bones root: "root bone" at the
// origin and "far bone" at x = 1, with the strip's pair at x = 2 on the far
// bone alone.
class SkinningTest : public MeshDrawTest
{
protected:
    void SetUp() override
    {
        MeshDrawTest::SetUp();
        Look(Vector3(1.0f, 0.0f, -5.0f));
        strip = StripMesh();
        skin = StripSkin();
        rootBone = BoneNode("root bone", bones.get(), Vector3());
        farBone = BoneNode("far bone", rootBone, Vector3(1.0f, 0.0f, 0.0f));
        renderable = RenderableOf<SkinnedMeshRenderable>(*strip, true);
        renderable->SetSource(strip.get(), skin.get());
        Paint(material, kRed);
        material.layers[0].cullMode = D3DCULL_NONE;
    }
    void TearDown() override
    {
        renderable.reset();
        MeshDrawTest::TearDown();
    }

    static SceneNode* BoneNode(const char* name, SceneNode* parent, Vector3 position)
    {
        auto* bone = new SceneNode;
        bone->SetName(String(name));
        bone->SetTypeName(String("Bone"));
        bone->GetTransform(true).SetPosition(position.x, position.y, position.z);
        parent->AddChild(bone);
        return bone;
    }

    // The bind pose: offsets undo each bone's placement (the far bone lies at x = 1).
    void SetBindOffsets()
    {
        Matrix offset = Matrix::Identity;
        rootBone->SetBoneOffset(offset);
        offset.m[3][0] = -1.0f;
        offset.kind = Matrix::KindTranslation;
        farBone->SetBoneOffset(offset);
    }

    // Turns the far bone a quarter about z (its pair at x = 2 swings up).
    void TurnFarBoneAboutZ() { farBone->GetTransform(true).SetUp(-1.0f, 0.0f, 0.0f); }

    // The positions and normals of the current geometry's buffer.
    std::vector<TexturedVertex> Buffer()
    {
        return BufferOf(renderable->GetGeometry().Get());
    }
    static std::vector<TexturedVertex> BufferOf(GeometryBatch* batch)
    {
        std::vector<TexturedVertex> vertices;
        GrowableBuffer* buffer = batch->GetStreamBuffer(0);
        const int stride = batch->GetVertexFormat().GetStride(0);
        void* data = nullptr;
        if (!buffer->Lock(0, 0, D3DLOCK_READONLY, data))
            return vertices;
        const int position = batch->GetVertexFormat().GetElements()[batch->GetVertexFormat().FindElement(
                                                                        D3DDECLUSAGE_POSITION, 0)]
                                 .Offset;
        const int normal =
            batch->GetVertexFormat().GetElements()[batch->GetVertexFormat().FindElement(D3DDECLUSAGE_NORMAL, 0)].Offset;
        for (int i = 0; i < 6; ++i)
        {
            const auto* bytes = static_cast<const std::uint8_t*>(data) + i * stride;
            TexturedVertex v{};
            std::memcpy(&v.x, bytes + position, 12);
            std::memcpy(&v.nx, bytes + normal, 12);
            vertices.push_back(v);
        }
        buffer->Unlock();
        return vertices;
    }

    std::unique_ptr<MeshData> strip;
    std::unique_ptr<SkinRecord> skin;
    std::unique_ptr<SceneNode> bones = std::make_unique<SceneNode>();
    SceneNode* rootBone = nullptr;
    SceneNode* farBone = nullptr;
    std::unique_ptr<SkinnedMeshRenderable> renderable;
    MaterialSet material;
};

TEST_F(SkinningTest, TurningTheSecondBoneMovesTheFarHalfOnScreen)
{
    SetBindOffsets();
    ASSERT_TRUE(renderable->BindBones(bones.get()));
    EXPECT_EQ(renderable->GetBoneCount(), 2);

    BeginFrame(kClear);
    ASSERT_TRUE(DrawOnce(*renderable, material).Succeeded());
    EndFrame("bind-pose");
    // The strip lies across the middle: x = 1.75 (pixel 37) is covered, y =
    // 0.8 (pixel row 27) is not.
    EXPECT_TRUE(IsRed(At(37, 32)));
    EXPECT_TRUE(IsClear(At(32, 26)));

    TurnFarBoneAboutZ();
    BeginFrame(kClear);
    ASSERT_TRUE(DrawOnce(*renderable, material).Succeeded());
    EndFrame("turned");
    EXPECT_TRUE(IsClear(At(37, 32)));
    EXPECT_TRUE(IsRed(At(32, 26)));
    EXPECT_TRUE(IsRed(At(26, 32)));  // the near half stays
}

TEST_F(SkinningTest, BufferHoldsBlendedPositionsAndUnitNormals)
{
    SetBindOffsets();
    ASSERT_TRUE(renderable->BindBones(bones.get()));
    // A quarter turn about y: the far bone's normals turn from -z to -x.
    farBone->GetTransform(true).SetDirection(1.0f, 0.0f, 0.0f);
    ASSERT_TRUE(DrawOnce(*renderable, material).Succeeded());
    const std::vector<TexturedVertex> v = Buffer();
    ASSERT_EQ(v.size(), 6u);
    // On the root bone alone: unmoved.
    EXPECT_NEAR(v[0].x, 0.0f, 1e-5f);
    EXPECT_NEAR(v[0].y, 0.5f, 1e-5f);
    EXPECT_NEAR(v[0].nz, -1.0f, 1e-5f);
    // On the far bone alone: x = 2 swings about the bone at x = 1 to z = -1.
    EXPECT_NEAR(v[4].x, 1.0f, 1e-5f);
    EXPECT_NEAR(v[4].z, -1.0f, 1e-5f);
    EXPECT_NEAR(v[4].nx, -1.0f, 1e-5f);
    // Half on each: the bone's own point stays; the normal is the unit blend.
    EXPECT_NEAR(v[2].x, 1.0f, 1e-5f);
    EXPECT_NEAR(v[2].z, 0.0f, 1e-5f);
    const float length = std::sqrt(v[2].nx * v[2].nx + v[2].ny * v[2].ny + v[2].nz * v[2].nz);
    EXPECT_NEAR(length, 1.0f, 1e-5f);
    EXPECT_NEAR(v[2].nx, -std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(v[2].nz, -std::sqrt(0.5f), 1e-5f);
}

TEST_F(SkinningTest, VertexWithoutWeightsSitsAtTheOriginAndBadWeightsAreSkipped)
{
    skin->vertexBoneCounts[0] = 0;
    skin->vertexBoneCounts[1] = 9;    // past the weight pairs
    skin->boneWeights[6].bone = 5;    // past the bone matrices: vertex 4 keeps no weight
    skin->vertexBoneOffsets[5] = -3;  // before the pairs
    SetBindOffsets();
    ASSERT_TRUE(renderable->BindBones(bones.get()));
    ASSERT_TRUE(DrawOnce(*renderable, material).Succeeded());
    const std::vector<TexturedVertex> v = Buffer();
    ASSERT_EQ(v.size(), 6u);
    for (int i : {0, 1, 4, 5})
    {
        EXPECT_EQ(v[i].x, 0.0f) << i;
        EXPECT_EQ(v[i].y, 0.0f) << i;
        EXPECT_EQ(v[i].z, 0.0f) << i;
    }
    EXPECT_NEAR(v[2].x, 1.0f, 1e-5f);
}

TEST_F(SkinningTest, Flag0x80KeepsTheLastBoneMatrices)
{
    SetBindOffsets();
    ASSERT_TRUE(renderable->BindBones(bones.get()));
    ASSERT_TRUE(DrawOnce(*renderable, material).Succeeded());
    const std::vector<TexturedVertex> bindPose = Buffer();
    TurnFarBoneAboutZ();
    ASSERT_TRUE(DrawOnce(*renderable, material, 0x80).Succeeded());
    const std::vector<TexturedVertex> kept = Buffer();
    EXPECT_EQ(std::memcmp(bindPose.data(), kept.data(), bindPose.size() * sizeof(TexturedVertex)), 0);
    ASSERT_TRUE(DrawOnce(*renderable, material).Succeeded());
    EXPECT_NEAR(Buffer()[4].y, 1.0f, 1e-5f);
}

TEST_F(SkinningTest, EveryFormatALayerDrawsIsSkinned)
{
    SetBindOffsets();
    ASSERT_TRUE(renderable->BindBones(bones.get()));
    PassThroughEffect effect;
    material.layerCount = 2;
    material.layers[1].effect = &effect;
    TurnFarBoneAboutZ();
    ASSERT_TRUE(DrawOnce(*renderable, material).Succeeded());

    // Both conversions, found again through the cache that shares them.
    for (const VertexFormat& format : {strip->DefaultVertexFormat(), effect.GetVertexFormat()})
    {
        GeometryDesc desc = renderable->GetGeometryDesc();
        desc.SetVertexFormat(*strip, format);
        SharedPtr<GeometryBatch> batch = GeometryCache::Instance().FindOrCreateBatch(strip.get(), desc);
        const std::vector<TexturedVertex> v = BufferOf(batch.Get());
        ASSERT_EQ(v.size(), 6u);
        EXPECT_NEAR(v[4].x, 0.5f, 1e-5f) << format.GetStride(0);
        EXPECT_NEAR(v[4].y, 1.0f, 1e-5f) << format.GetStride(0);
    }

    // With an override every layer draws in its layout, and that is skinned too.
    PassThroughEffect override;
    DrawContext context;
    context.SetCamera(camera);
    context.effectOverride = &override;
    farBone->GetTransform(true).SetUp(0.0f, 1.0f, 0.0f);  // back to the bind pose
    ASSERT_TRUE(DrawWithContext(*renderable, material, context).Succeeded());
    EXPECT_NEAR(Buffer()[4].x, 2.0f, 1e-5f);
    EXPECT_NEAR(Buffer()[4].y, 0.5f, 1e-5f);
}

TEST_F(SkinningTest, UnknownBoneNameFailsBindingAndNothingIsDrawn)
{
    skin = StripSkin("root bone", "missing bone");
    renderable->SetSource(strip.get(), skin.get());
    EXPECT_FALSE(renderable->BindBones(bones.get()));
    EXPECT_EQ(renderable->GetBoneCount(), 0);
    BeginFrame(kClear);
    EXPECT_TRUE(DrawOnce(*renderable, material).Failed());
    EndFrame("unbound");
    EXPECT_EQ(Triangles(), 0);
    EXPECT_EQ(CountColour(0, 0, 64, 16), kWidth * kHeight);

    SkinnedMeshRenderable withoutSource;
    EXPECT_FALSE(withoutSource.BindBones(bones.get()));
}

// The strip with its position or its normal stored in four floats.
std::unique_ptr<MeshData> StripWithWideElement(BYTE wideUsage)
{
    const BYTE positionType = wideUsage == D3DDECLUSAGE_POSITION ? D3DDECLTYPE_FLOAT4 : D3DDECLTYPE_FLOAT3;
    const BYTE normalType = wideUsage == D3DDECLUSAGE_NORMAL ? D3DDECLTYPE_FLOAT4 : D3DDECLTYPE_FLOAT3;
    const WORD normalOffset = positionType == D3DDECLTYPE_FLOAT4 ? 16 : 12;
    const D3DVERTEXELEMENT9 elements[] = {
        {0, 0, positionType, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        {0, normalOffset, normalType, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
        D3DDECL_END(),
    };
    VertexFormat format;
    format.SetElements(elements);
    std::unique_ptr<MeshData> narrow = StripMesh();
    auto mesh = std::make_unique<MeshData>();
    mesh->Vertices().Resize(6, format);
    const int stride = format.GetStride(0);
    for (int i = 0; i < 6; ++i)
    {
        const auto* from = reinterpret_cast<const TexturedVertex*>(narrow->Vertices().GetStream(0)) + i;
        std::uint8_t* to = mesh->Vertices().GetStream(0) + i * stride;
        const float position[4] = {from->x, from->y, from->z, 1.0f};
        const float normal[4] = {from->nx, from->ny, from->nz, 0.0f};
        std::memcpy(to, position, positionType == D3DDECLTYPE_FLOAT4 ? 16 : 12);
        std::memcpy(to + normalOffset, normal, normalType == D3DDECLTYPE_FLOAT4 ? 16 : 12);
    }
    mesh->Indices().Resize(narrow->Indices().GetCount(), 2);
    std::memcpy(mesh->Indices().GetData(), narrow->Indices().GetData(),
                static_cast<std::size_t>(narrow->Indices().GetCount()) * 2);
    mesh->ComputeBounds();
    return mesh;
}

TEST_F(SkinningTest, PositionsInAnotherTypeAreNotSkinnedAndNothingIsDrawn)
{
    strip = StripWithWideElement(D3DDECLUSAGE_POSITION);
    renderable = RenderableOf<SkinnedMeshRenderable>(*strip, true);
    renderable->SetSource(strip.get(), skin.get());
    SetBindOffsets();
    ASSERT_TRUE(renderable->BindBones(bones.get()));
    BeginFrame(kClear);
    EXPECT_TRUE(DrawOnce(*renderable, material).Failed());
    EndFrame("wide-positions");
    EXPECT_EQ(Triangles(), 0);
}

TEST_F(SkinningTest, NormalsInAnotherTypeAreLeftAlone)
{
    strip = StripWithWideElement(D3DDECLUSAGE_NORMAL);
    renderable = RenderableOf<SkinnedMeshRenderable>(*strip, true);
    renderable->SetSource(strip.get(), skin.get());
    SetBindOffsets();
    ASSERT_TRUE(renderable->BindBones(bones.get()));
    ASSERT_TRUE(DrawOnce(*renderable, material).Succeeded());
    const std::vector<TexturedVertex> bindPose = Buffer();
    farBone->GetTransform(true).SetDirection(1.0f, 0.0f, 0.0f);
    ASSERT_TRUE(DrawOnce(*renderable, material).Succeeded());
    const std::vector<TexturedVertex> turned = Buffer();
    ASSERT_EQ(turned.size(), 6u);
    EXPECT_NEAR(turned[4].z, -1.0f, 1e-5f);  // positions follow the bone
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(turned[i].nx, bindPose[i].nx) << i;
        EXPECT_EQ(turned[i].nz, bindPose[i].nz) << i;
    }
}
