// The .fxo container: a compiled effect as bytes. Layout in effect_format.md; every count and
// length is checked against the bytes that remain before anything is allocated.

#include "platform/d3dx9/effect_model.h"

#include <cstring>

namespace varnholm::d3dx9
{
namespace
{

// ReadEffectBinary accepts the container only when these four bytes open it; a 32-bit
// little-endian version follows, so a well-formed container is at least 8 bytes long.
constexpr uint8_t kMagic[4] = {'V', 'F', 'X', 'O'};
// Any other version is rejected outright by ReadEffectBinary, with no conversion.
constexpr uint32_t kVersion = 1;

// Serialises little-endian, whatever the host's byte order. A string is a 32-bit length followed
// by its raw bytes, with no terminator.
class Writer
{
public:
    void U8(uint8_t v) { bytes.push_back(v); }
    void U32(uint32_t v)
    {
        // Byte i takes bits 8i..8i+7. For example, 0x01020304 is written as 04 03 02 01.
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(v >> (8 * i)));
    }
    void I32(int32_t v) { U32(uint32_t(v)); }
    void F32(float v)
    {
        uint32_t bits;
        // The float's bit pattern is copied, not converted, so Reader::F32 gets back exactly the
        // same bits.
        std::memcpy(&bits, &v, 4);
        U32(bits);
    }
    void Str(const std::string& s)
    {
        U32(uint32_t(s.size()));
        bytes.insert(bytes.end(), s.begin(), s.end());
    }
    // Record layout: a type byte, the name, the int, the float and the string value. With both
    // strings empty this is 1+4+4+4+4 = 17 bytes, the minBytes that Reader::Annotations passes to
    // Count.
    void Annotations(const std::vector<Annotation>& list)
    {
        U32(uint32_t(list.size()));
        for (const Annotation& a : list)
        {
            U8(uint8_t(a.type));
            Str(a.name);
            I32(a.intValue);
            F32(a.floatValue);
            Str(a.stringValue);
        }
    }
    std::vector<uint8_t> bytes;
};

// A cursor over a byte range. Every getter returns false when the bytes left are too few, and the
// callers stop parsing at the first false.
class Reader
{
public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool U8(uint8_t& v)
    {
        if (!Have(1))
            return false;
        v = data_[pos_++];
        return true;
    }
    bool U32(uint32_t& v)
    {
        if (!Have(4))
            return false;
        // Mirrors Writer::U32: bytes 04 03 02 01 read back as 0x01020304.
        v = uint32_t(data_[pos_]) | uint32_t(data_[pos_ + 1]) << 8 | uint32_t(data_[pos_ + 2]) << 16 |
            uint32_t(data_[pos_ + 3]) << 24;
        pos_ += 4;
        return true;
    }
    bool I32(int32_t& v)
    {
        uint32_t u;
        if (!U32(u))
            return false;
        v = int32_t(u);
        return true;
    }
    bool F32(float& v)
    {
        uint32_t u;
        if (!U32(u))
            return false;
        std::memcpy(&v, &u, 4);
        return true;
    }
    bool Str(std::string& s)
    {
        uint32_t length;
        // The length is checked against the remaining bytes before assign, so a damaged length can
        // neither read past the end nor cause an oversized allocation.
        if (!U32(length) || !Have(length))
            return false;
        s.assign(reinterpret_cast<const char*>(data_ + pos_), length);
        pos_ += length;
        return true;
    }
    // A count of records each at least minBytes long: larger than the rest of the data can hold is damage.
    bool Count(uint32_t& count, size_t minBytes) { return U32(count) && count <= (size_ - pos_) / minBytes; }
    bool Annotations(std::vector<Annotation>& list)
    {
        uint32_t count;
        // 17 is the size of an annotation with empty name and value strings (see
        // Writer::Annotations).
        if (!Count(count, 17))
            return false;
        list.resize(count);
        for (Annotation& a : list)
        {
            uint8_t type;
            // The type byte is range-checked before the cast, so AnnotationType only ever holds a
            // declared enumerator.
            if (!U8(type) || type > uint8_t(AnnotationType::String) || !Str(a.name) || !I32(a.intValue) ||
                !F32(a.floatValue) || !Str(a.stringValue))
                return false;
            a.type = AnnotationType(type);
        }
        return true;
    }
    // ReadBody ends by requiring this, so trailing bytes after the last technique count as damage.
    bool AtEnd() const { return pos_ == size_; }

private:
    // Written as n <= size_ - pos_ rather than pos_ + n <= size_, so a huge n cannot wrap around.
    // Every advance of pos_ is checked first, so pos_ never passes size_.
    bool Have(size_t n) const { return n <= size_ - pos_; }
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// Reads the four sections in the order WriteEffectBinary writes them: parameters, samplers, code
// blocks, techniques. Each count passes Count with a lower bound on its record size before any
// resize.
bool ReadBody(Reader& in, EffectDesc& effect)
{
    uint32_t count;
    // 11 = an empty name's length (4), the type, shared and hasInitial bytes (3) and the line (4).
    if (!in.Count(count, 11))
        return false;
    effect.parameters.resize(count);
    for (Parameter& p : effect.parameters)
    {
        uint8_t type, shared, hasInitial;
        if (!in.Str(p.name) || !in.U8(type) || type > uint8_t(ParamType::Texture) || !in.U8(shared) ||
            !in.U8(hasInitial) || !in.U32(p.line))
            return false;
        p.type = ParamType(type);
        p.shared = shared != 0;
        p.hasInitialValue = hasInitial != 0;
        // The number of values is not stored in the file; it comes from the type. Writer writes
        // p.floats and p.ints as they stand, so they must hold exactly these counts, as Parameter
        // requires.
        uint32_t values = ValueCount(p.type);
        // This relies on Float..Float4x4 being the first enumerators. Int and Bool read integers
        // instead; Texture reads no values.
        p.floats.assign(p.type <= ParamType::Float4x4 ? values : 0, 0.0f);
        p.ints.assign(p.type == ParamType::Int || p.type == ParamType::Bool ? values : 0, 0);
        for (float& f : p.floats)
            if (!in.F32(f))
                return false;
        for (int32_t& i : p.ints)
            if (!in.I32(i))
                return false;
        if (!in.Annotations(p.annotations))
            return false;
    }
    // 13 = empty name (4), type byte (1), empty texture name (4) and line (4).
    if (!in.Count(count, 13))
        return false;
    effect.samplers.resize(count);
    for (Sampler& s : effect.samplers)
    {
        uint8_t type;
        uint32_t states;
        // A state is two strings, hence the 8.
        if (!in.Str(s.name) || !in.U8(type) || type > uint8_t(SamplerType::SamplerCube) ||
            !in.Str(s.texture) || !in.U32(s.line) || !in.Count(states, 8))
            return false;
        s.type = SamplerType(type);
        s.states.resize(states);
        for (SamplerState& state : s.states)
            if (!in.Str(state.name) || !in.Str(state.value))
                return false;
    }
    // 12 = empty name, firstLine and empty text, at 4 bytes each.
    if (!in.Count(count, 12))
        return false;
    effect.codeBlocks.resize(count);
    for (CodeBlock& c : effect.codeBlocks)
        if (!in.Str(c.name) || !in.U32(c.firstLine) || !in.Str(c.text))
            return false;
    // 16 = name, line, annotation count and pass count, at 4 bytes each. A pass is three empty
    // strings, so 12.
    if (!in.Count(count, 16))
        return false;
    effect.techniques.resize(count);
    for (Technique& t : effect.techniques)
    {
        uint32_t passes;
        if (!in.Str(t.name) || !in.U32(t.line) || !in.Annotations(t.annotations) || !in.Count(passes, 12))
            return false;
        t.passes.resize(passes);
        for (Pass& pass : t.passes)
            if (!in.Str(pass.name) || !in.Str(pass.vertexShader) || !in.Str(pass.pixelShader))
                return false;
    }
    return in.AtEnd();
}

// References inside the container must resolve as they did when it was compiled.
bool Consistent(const EffectDesc& effect)
{
    // Each sampler's texture must name a parameter of type Texture.
    for (const Sampler& s : effect.samplers)
    {
        const Parameter* texture = effect.FindParameter(s.texture);
        if (!texture || texture->type != ParamType::Texture)
            return false;
    }
    // Both shader names of every pass must name a code block, as BuildPassSources requires.
    for (const Technique& t : effect.techniques)
        for (const Pass& pass : t.passes)
            if (!effect.FindCode(pass.vertexShader) || !effect.FindCode(pass.pixelShader))
                return false;
    return true;
}

}  // namespace

// Requires 8 bytes, the magic plus the version, but compares only the magic; the version is left
// to ReadEffectBinary.
bool IsEffectBinary(const uint8_t* data, size_t size)
{
    return data && size >= 8 && std::memcmp(data, kMagic, 4) == 0;
}

std::vector<uint8_t> WriteEffectBinary(const EffectDesc& effect)
{
    Writer out;
    // Header: the magic, then the version, then the four sections in the order ReadBody expects.
    out.bytes.assign(std::begin(kMagic), std::end(kMagic));
    out.U32(kVersion);
    out.U32(uint32_t(effect.parameters.size()));
    for (const Parameter& p : effect.parameters)
    {
        out.Str(p.name);
        out.U8(uint8_t(p.type));
        out.U8(p.shared);
        out.U8(p.hasInitialValue);
        out.U32(p.line);
        for (float f : p.floats)
            out.F32(f);
        for (int32_t i : p.ints)
            out.I32(i);
        out.Annotations(p.annotations);
    }
    out.U32(uint32_t(effect.samplers.size()));
    for (const Sampler& s : effect.samplers)
    {
        out.Str(s.name);
        out.U8(uint8_t(s.type));
        out.Str(s.texture);
        out.U32(s.line);
        out.U32(uint32_t(s.states.size()));
        for (const SamplerState& state : s.states)
        {
            out.Str(state.name);
            out.Str(state.value);
        }
    }
    out.U32(uint32_t(effect.codeBlocks.size()));
    for (const CodeBlock& c : effect.codeBlocks)
    {
        out.Str(c.name);
        out.U32(c.firstLine);
        out.Str(c.text);
    }
    out.U32(uint32_t(effect.techniques.size()));
    for (const Technique& t : effect.techniques)
    {
        out.Str(t.name);
        out.U32(t.line);
        out.Annotations(t.annotations);
        out.U32(uint32_t(t.passes.size()));
        for (const Pass& pass : t.passes)
        {
            out.Str(pass.name);
            out.Str(pass.vertexShader);
            out.Str(pass.pixelShader);
        }
    }
    return std::move(out.bytes);
}

// Checks run in order: magic, version, body, then cross-references. Each failure has its own
// message, and `error` is written only on failure.
std::optional<EffectDesc> ReadEffectBinary(const uint8_t* data, size_t size, std::string* error)
{
    auto fail = [&](const char* text) -> std::optional<EffectDesc>
    {
        if (error)
            *error = text;
        return std::nullopt;
    };
    if (!IsEffectBinary(data, size))
        return fail("not a compiled effect");
    // IsEffectBinary has guaranteed size >= 8, so the 4 bytes after the magic hold the version and
    // this U32 cannot fail. That is why its result is not tested.
    Reader in(data + 4, size - 4);
    uint32_t version = 0;
    in.U32(version);
    if (version != kVersion)
        return fail("compiled effect of another version");
    EffectDesc effect;
    if (!ReadBody(in, effect))
        return fail("compiled effect is damaged");
    if (!Consistent(effect))
        return fail("compiled effect names missing declarations");
    return effect;
}

}  // namespace varnholm::d3dx9
