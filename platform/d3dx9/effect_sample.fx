// A per-pixel lit, normal-mapped material in the effect format of effect_format.md.
// Compiled once per light combination: DIR1..DIR3 and POINT1..POINT3 select the lighting code,
// NUMDIR and NUMPOINT count the lights for the technique's annotations.

#ifndef NUMDIR
#define NUMDIR 0
#endif
#ifndef NUMPOINT
#define NUMPOINT 0
#endif

#if NUMDIR + NUMPOINT > 3
#error at most three lights in one pass
#endif

shared float4x4 WorldViewProj;
shared float4x4 WorldView;
shared float4 EyePosition = {0, 0, 0, 1};
shared float4 Ambient = {0.2, 0.2, 0.2, 1};
shared float SpecularPower = 16;
shared float OffsetBias = 0.01;
shared texture DiffuseMap;
shared texture NormalMap;

#if defined(DIR1)
shared float4 Dir1Diff = {1, 1, 1, 1};
shared float4 Dir1Spec = {1, 1, 1, 1};
shared float4 Dir1Dir = {0, 0, 1, 0};
#endif
#if defined(DIR2)
shared float4 Dir2Diff;
shared float4 Dir2Spec;
shared float4 Dir2Dir;
#endif
#if defined(DIR3)
shared float4 Dir3Diff;
shared float4 Dir3Spec;
shared float4 Dir3Dir;
#endif
#if defined(POINT1)
shared float4 Point1Diff = {1, 1, 1, 1};
shared float4 Point1Spec;
shared float4 Point1Pos;
shared float4 Point1Att = {1, 0, 0, 0};
#endif
#if defined(POINT2)
shared float4 Point2Diff;
shared float4 Point2Spec;
shared float4 Point2Pos;
shared float4 Point2Att = {1, 0, 0, 0};
#endif
#if defined(POINT3)
shared float4 Point3Diff;
shared float4 Point3Spec;
shared float4 Point3Pos;
shared float4 Point3Att = {1, 0, 0, 0};
#endif

sampler2D DiffuseSampler = sampler_state {
    Texture = <DiffuseMap>;
    MinFilter = Linear;
    MagFilter = Linear;
    MipFilter = Linear;
    AddressU = Wrap;
    AddressV = Wrap;
};

sampler2D NormalSampler = sampler_state {
    Texture = <NormalMap>;
    MinFilter = Linear;
    MagFilter = Linear;
    MipFilter = Linear;
};

// Shared by both stages: what the vertex stage hands the pixel stage.
glsl Varyings {
    VARYING vec2 uv;
    VARYING vec3 objectPosition;
    VARYING vec3 objectNormal;
}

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
    vec3 Shade(vec3 n, vec3 toLight, vec3 toEye, vec4 diffuse, vec4 specular)
    {
        float lambert = max(dot(n, toLight), 0.0);
        vec3 halfway = normalize(toLight + toEye);
        float shine = lambert > 0.0 ? pow(max(dot(n, halfway), 0.0), SpecularPower) : 0.0;
        return diffuse.rgb * lambert + specular.rgb * shine;
    }

    vec3 PointLight(vec3 n, vec3 toEye, vec4 position, vec4 att, vec4 diffuse, vec4 specular)
    {
        vec3 toLight = position.xyz - objectPosition;
        float d = length(toLight);
        float fade = 1.0 / max(att.x + att.y * d + att.z * d * d, 1e-4);
        return Shade(n, toLight / max(d, 1e-4), toEye, diffuse, specular) * fade;
    }

    vec4 ps_main()
    {
        vec3 n = normalize(objectNormal);
        vec3 toEye = normalize(EyePosition.xyz - objectPosition);
        vec4 base = texture(DiffuseSampler, uv);
        vec3 light = Ambient.rgb;
#if defined(DIR1)
        light += Shade(n, -normalize(Dir1Dir.xyz), toEye, Dir1Diff, Dir1Spec);
#endif
#if defined(DIR2)
        light += Shade(n, -normalize(Dir2Dir.xyz), toEye, Dir2Diff, Dir2Spec);
#endif
#if defined(DIR3)
        light += Shade(n, -normalize(Dir3Dir.xyz), toEye, Dir3Diff, Dir3Spec);
#endif
#if defined(POINT1)
        light += PointLight(n, toEye, Point1Pos, Point1Att, Point1Diff, Point1Spec);
#endif
#if defined(POINT2)
        light += PointLight(n, toEye, Point2Pos, Point2Att, Point2Diff, Point2Spec);
#endif
#if defined(POINT3)
        light += PointLight(n, toEye, Point3Pos, Point3Att, Point3Diff, Point3Spec);
#endif
        return vec4(base.rgb * light, base.a);
    }
}

technique Lit < int DIR = NUMDIR; int POINT = NUMPOINT; string Description = "per-pixel lighting"; >
{
    pass P0
    {
        VertexShader = LitVS;
        PixelShader = LitPS;
    }
}
