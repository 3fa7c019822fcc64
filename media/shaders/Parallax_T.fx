// Parallax-mapped, per-pixel lit surfaces (the "Bump" and "Parallax" materials).
//
// Compiled once per light combination. The macros DIR1..DIR3 and POINT1..POINT3 switch on the
// code of light slot 1..3 (slots count across both types: one directional and two point
// lights are DIR1, POINT2 and POINT3); NUMDIR and NUMPOINT count the lights and become the
// technique's annotations, from which the engine picks the effect for a group of lights.
// TEXCOORDS and PS_MODEL are part of every macro set and need nothing here.
//
// Every parameter is declared whatever the macros say, and shared: the engine looks the
// handles up once, on the effect without lights, and sets them for all effects of the pool.
//
// Vertex input: position, normal, texture coordinates 0, and the tangent frame of the Bump
// meshes (TANGENT along +u, BINORMAL along +v). NormalMap holds a tangent-space normal in rgb
// (x along +u, y along +v, 0.5 + 0.5 n) and the height in alpha. Fog is applied after the
// pixel code from the device's fog states; the vertex code gives it the distance to the eye.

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
shared float4 EyePosition = {0, 0, 0, 1};  // object space
shared texture DiffuseMap;
shared texture NormalMap;
shared texture SpecularMap;  // not read: the specular colour comes from the lights
shared float OffsetBias = 0.01;  // the largest parallax shift, in texture coordinates
shared float SpecularPower = 16;
shared bool FogEnable = false;
shared bool RangeFogEnable = true;
shared float FogEnd = 10000;
shared float FogDelta = 0;
shared float4 Ambient = {0, 0, 0, 0};

// Light slots 1 to 3. Directions and positions are in object space; attenuation is
// (constant, linear, quadratic, 1).
shared float4 Dir1Dir = {0, -1, 0, 1};
shared float4 Dir1Diff;
shared float4 Dir1Spec;
shared float4 Dir2Dir = {0, -1, 0, 1};
shared float4 Dir2Diff;
shared float4 Dir2Spec;
shared float4 Dir3Dir = {0, -1, 0, 1};
shared float4 Dir3Diff;
shared float4 Dir3Spec;
shared float4 Point1Pos;
shared float4 Point1Att = {1, 0, 0, 1};
shared float4 Point1Diff;
shared float4 Point1Spec;
shared float4 Point2Pos;
shared float4 Point2Att = {1, 0, 0, 1};
shared float4 Point2Diff;
shared float4 Point2Spec;
shared float4 Point3Pos;
shared float4 Point3Att = {1, 0, 0, 1};
shared float4 Point3Diff;
shared float4 Point3Spec;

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
    AddressU = Wrap;
    AddressV = Wrap;
};

glsl Varyings {
    VARYING vec2 uv;
    VARYING vec3 objectPosition;
    VARYING vec3 objectNormal;
    VARYING vec3 objectTangent;
    VARYING vec3 objectBinormal;
}

glsl ParallaxVS {
    vec4 vs_main()
    {
        uv = TEXCOORD0;
        objectPosition = POSITION.xyz;
        objectNormal = NORMAL;
        objectTangent = TANGENT;
        objectBinormal = BINORMAL;
        // Range fog, as the fixed-function surfaces around these ones get it.
        if (RangeFogEnable)
            FogDistance = length((WorldView * vec4(POSITION.xyz, 1.0)).xyz);
        return WorldViewProj * vec4(POSITION.xyz, 1.0);
    }
}

glsl ParallaxPS {
    // An axis of the tangent frame made perpendicular to the normal; a missing or degenerate
    // one is replaced by any perpendicular direction.
    vec3 FrameAxis(vec3 axis, vec3 n, vec3 fallback)
    {
        vec3 a = axis - n * dot(n, axis);
        if (dot(a, a) < 1e-8)
            a = fallback - n * dot(n, fallback);
        return normalize(a);
    }

    // Diffuse and Blinn specular light arriving from the direction toLight (unit length).
    vec3 Shade(vec3 n, vec3 toLight, vec3 toEye, vec3 base, vec4 diffuse, vec4 specular)
    {
        float lambert = max(dot(n, toLight), 0.0);
        if (lambert <= 0.0)
            return vec3(0.0);
        vec3 halfway = normalize(toLight + toEye);
        float shine = pow(max(dot(n, halfway), 0.0), max(SpecularPower, 1.0));
        return base * diffuse.rgb * lambert + specular.rgb * shine;
    }

    vec3 DirectionalLight(vec3 n, vec3 toEye, vec3 base, vec4 direction, vec4 diffuse, vec4 specular)
    {
        vec3 d = direction.xyz;
        if (dot(d, d) < 1e-12)
            return vec3(0.0);
        return Shade(n, -normalize(d), toEye, base, diffuse, specular);
    }

    vec3 PointLight(vec3 n, vec3 toEye, vec3 base, vec4 position, vec4 att, vec4 diffuse, vec4 specular)
    {
        vec3 toLight = position.xyz - objectPosition;
        float d = length(toLight);
        float falloff = 1.0 / max(att.x + att.y * d + att.z * d * d, 1e-4);
        return Shade(n, toLight / max(d, 1e-4), toEye, base, diffuse, specular) * falloff;
    }

    vec4 ps_main()
    {
        vec3 normal = normalize(objectNormal);
        vec3 tangent = FrameAxis(objectTangent, normal, abs(normal.y) < 0.9 ? vec3(0, 1, 0) : vec3(1, 0, 0));
        vec3 binormal = FrameAxis(objectBinormal, normal, cross(normal, tangent));
        vec3 toEye = normalize(EyePosition.xyz - objectPosition);

        // Parallax: raised texels shift towards the eye, lowered ones away, by at most
        // OffsetBias at the top and bottom of the height range.
        float height = texture(NormalSampler, uv).a;
        vec2 eyeAlongSurface = vec2(dot(toEye, tangent), dot(toEye, binormal));
        vec2 shifted = uv + (height * 2.0 - 1.0) * OffsetBias * eyeAlongSurface;

        vec3 bump = texture(NormalSampler, shifted).rgb * 2.0 - 1.0;
        vec3 bent = tangent * bump.x + binormal * bump.y + normal * max(bump.z, 0.0);
        vec3 n = dot(bent, bent) > 1e-8 ? normalize(bent) : normal;
        vec3 base = texture(DiffuseSampler, shifted).rgb;

        vec3 color = Ambient.rgb * base;
#if defined(DIR1)
        color += DirectionalLight(n, toEye, base, Dir1Dir, Dir1Diff, Dir1Spec);
#endif
#if defined(DIR2)
        color += DirectionalLight(n, toEye, base, Dir2Dir, Dir2Diff, Dir2Spec);
#endif
#if defined(DIR3)
        color += DirectionalLight(n, toEye, base, Dir3Dir, Dir3Diff, Dir3Spec);
#endif
#if defined(POINT1)
        color += PointLight(n, toEye, base, Point1Pos, Point1Att, Point1Diff, Point1Spec);
#endif
#if defined(POINT2)
        color += PointLight(n, toEye, base, Point2Pos, Point2Att, Point2Diff, Point2Spec);
#endif
#if defined(POINT3)
        color += PointLight(n, toEye, base, Point3Pos, Point3Att, Point3Diff, Point3Spec);
#endif
        // Opaque: later light groups are added on top (source alpha, one).
        return vec4(color, 1.0);
    }
}

technique Parallax < int DIR = NUMDIR; int POINT = NUMPOINT; >
{
    pass P0
    {
        VertexShader = ParallaxVS;
        PixelShader = ParallaxPS;
    }
}
