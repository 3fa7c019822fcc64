// Test effect of the parallax material: per-pixel diffuse lighting of the base map for any mix
// of directional lights (DIR1..DIR3) and point lights (POINT1..POINT3), one light per slot
// number. The parameters are declared whatever the macros, so that every variant (the one
// without lights included) answers for all of them.

#ifndef NUMDIR
#define NUMDIR 0
#endif
#ifndef NUMPOINT
#define NUMPOINT 0
#endif

shared float4x4 WorldViewProj;
shared float4x4 WorldView;
shared float4 EyePosition = {0, 0, 0, 1};
shared float4 Ambient = {0, 0, 0, 1};
shared float SpecularPower = 16;
shared float OffsetBias = 0.01;
shared bool FogEnable;
shared bool RangeFogEnable;
shared float FogEnd;
shared float FogDelta;
shared texture DiffuseMap;
shared texture NormalMap;

shared float4 Dir1Diff;
shared float4 Dir1Spec;
shared float4 Dir1Dir = {0, 0, 1, 1};
shared float4 Dir2Diff;
shared float4 Dir2Spec;
shared float4 Dir2Dir = {0, 0, 1, 1};
shared float4 Dir3Diff;
shared float4 Dir3Spec;
shared float4 Dir3Dir = {0, 0, 1, 1};
shared float4 Point1Diff;
shared float4 Point1Spec;
shared float4 Point1Pos;
shared float4 Point1Att = {1, 0, 0, 1};
shared float4 Point2Diff;
shared float4 Point2Spec;
shared float4 Point2Pos;
shared float4 Point2Att = {1, 0, 0, 1};
shared float4 Point3Diff;
shared float4 Point3Spec;
shared float4 Point3Pos;
shared float4 Point3Att = {1, 0, 0, 1};

sampler2D DiffuseSampler = sampler_state {
    Texture = <DiffuseMap>;
    MinFilter = Point;
    MagFilter = Point;
    MipFilter = None;
};

sampler2D NormalSampler = sampler_state {
    Texture = <NormalMap>;
    MinFilter = Point;
    MagFilter = Point;
    MipFilter = None;
};

glsl Varyings {
    VARYING vec2 uv;
    VARYING vec3 objectPosition;
    VARYING vec3 objectNormal;
}

// The same position in every variant, so that later passes meet the first one's depth exactly.
glsl LitVS {
    vec4 vs_main()
    {
        uv = TEXCOORD0;
        objectPosition = POSITION.xyz;
        objectNormal = NORMAL;
        return WorldViewProj * vec4(POSITION.xyz, 1.0);
    }
}

glsl LitPS {
    vec3 Directional(vec3 n, vec4 direction, vec4 diffuse)
    {
        return diffuse.rgb * max(dot(n, -normalize(direction.xyz)), 0.0);
    }

    vec3 Point(vec3 n, vec4 position, vec4 att, vec4 diffuse)
    {
        vec3 toLight = position.xyz - objectPosition;
        float d = length(toLight);
        float fade = 1.0 / max(att.x + att.y * d + att.z * d * d, 1e-4);
        return diffuse.rgb * max(dot(n, toLight / max(d, 1e-4)), 0.0) * fade;
    }

    vec4 ps_main()
    {
        vec3 n = normalize(objectNormal);
        vec3 light = Ambient.rgb;
#if defined(DIR1)
        light += Directional(n, Dir1Dir, Dir1Diff);
#endif
#if defined(DIR2)
        light += Directional(n, Dir2Dir, Dir2Diff);
#endif
#if defined(DIR3)
        light += Directional(n, Dir3Dir, Dir3Diff);
#endif
#if defined(POINT1)
        light += Point(n, Point1Pos, Point1Att, Point1Diff);
#endif
#if defined(POINT2)
        light += Point(n, Point2Pos, Point2Att, Point2Diff);
#endif
#if defined(POINT3)
        light += Point(n, Point3Pos, Point3Att, Point3Diff);
#endif
        return vec4(texture(DiffuseSampler, uv).rgb * light, 1.0);
    }
}

technique Parallax < int DIR = NUMDIR; int POINT = NUMPOINT; >
{
    pass P0
    {
        VertexShader = LitVS;
        PixelShader = LitPS;
    }
}
