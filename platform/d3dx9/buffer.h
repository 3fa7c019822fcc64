#pragma once
// The D3DX byte buffer.

#include "d3dx9core.h"
#include "platform/d3dx9/com_object.h"

#include <string>
#include <vector>

namespace varnholm::d3dx9
{

class Buffer final : public ComObject<ID3DXBuffer>
{
public:
    explicit Buffer(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
    LPVOID GetBufferPointer() override { return bytes_.data(); }
    DWORD GetBufferSize() override { return DWORD(bytes_.size()); }

    // A buffer holding text with its terminating NUL, as D3DX hands out error messages.
    static Buffer* FromText(const std::string& text)
    {
        std::vector<uint8_t> bytes(text.begin(), text.end());
        bytes.push_back(0);
        return new Buffer(std::move(bytes));
    }

private:
    std::vector<uint8_t> bytes_;
};

}  // namespace varnholm::d3dx9
