// The DxDiag provider: builds its container tree from what the machine reports
// and answers the container calls from it.

#include "platform/dxdiag/provider.h"

#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "dxdiag.h"
#include "platform/dxdiag/installed_directx.h"
#include "platform/win32/com_object.h"

// These define the GUIDs that dxdiag.h declares extern. CoCreateInstance compares against the
// class ID, and each object below hands its interface ID to the ComObject base.
const GUID CLSID_DxDiagProvider = {
    0xA65B8071, 0x3BFE, 0x4213, {0x9A, 0x5B, 0x49, 0x1D, 0xA4, 0x46, 0x1C, 0xA7}};
const GUID IID_IDxDiagProvider = {
    0x9C6B4CB0, 0x23F8, 0x49CC, {0xA3, 0xED, 0x45, 0xA5, 0x50, 0x00, 0xA6, 0xD2}};
const GUID IID_IDxDiagContainer = {
    0x7D0F462F, 0x4064, 0x4862, {0xBC, 0x7F, 0x93, 0x3E, 0x50, 0x58, 0xC1, 0x0F}};

namespace varnholm::dxdiag
{
namespace
{

using Value = std::variant<DWORD, std::u16string>;

// Nodes are never changed after BuildTree. Because containers share them through shared_ptr<const
// Node>, a container keeps its subtree alive after the provider is released or initialised again.
// The vector order is the enumeration order.
struct Node
{
    std::vector<std::pair<std::u16string, std::shared_ptr<const Node>>> children;
    std::vector<std::pair<std::u16string, Value>> properties;
};

// The root has one child, "DxDiag_SystemInfo". That child gets the three version properties only
// when a version is reported, and none otherwise. For 9.0c the properties are 9, 0 and "c".
std::shared_ptr<const Node> BuildTree(const InstalledDirectX& installed)
{
    auto system = std::make_shared<Node>();
    if (installed.reported)
    {
        const DirectXVersion& version = *installed.reported;
        system->properties.emplace_back(u"dwDirectXVersionMajor", version.major);
        system->properties.emplace_back(u"dwDirectXVersionMinor", version.minor);
        std::u16string letter;
        if (version.letter != 0)
        {
            // The letter is widened through unsigned char so a byte above 127 does not
            // sign-extend. A letter of 0 gives an empty string.
            letter.push_back(static_cast<char16_t>(static_cast<unsigned char>(version.letter)));
        }
        system->properties.emplace_back(u"szDirectXVersionLetter", letter);
    }
    auto root = std::make_shared<Node>();
    root->children.emplace_back(u"DxDiag_SystemInfo", system);
    return root;
}

HRESULT CopyName(const std::u16string& name, LPWSTR out, DWORD capacity)
{
    if (!out)
    {
        return E_INVALIDARG;
    }
    // capacity counts the terminator: a 17-character name such as "DxDiag_SystemInfo" needs a
    // capacity of at least 18.
    if (name.size() + 1 > capacity)
    {
        return DXDIAG_E_INSUFFICIENT_BUFFER;
    }
    std::copy(name.begin(), name.end(), out);
    out[name.size()] = 0;
    return S_OK;
}

class Container final : public win32::ComObject<IDxDiagContainer>
{
public:
    explicit Container(std::shared_ptr<const Node> node)
        : win32::ComObject<IDxDiagContainer>(&IID_IDxDiagContainer), node_(std::move(node))
    {
    }

    HRESULT GetNumberOfChildContainers(DWORD* count) override
    {
        if (!count)
        {
            return E_INVALIDARG;
        }
        *count = static_cast<DWORD>(node_->children.size());
        return S_OK;
    }

    HRESULT EnumChildContainerNames(DWORD index, LPWSTR name, DWORD capacity) override
    {
        if (index >= node_->children.size())
        {
            return E_INVALIDARG;
        }
        return CopyName(node_->children[index].first, name, capacity);
    }

    HRESULT GetChildContainer(LPCWSTR name, IDxDiagContainer** child) override
    {
        if (!name || !child)
        {
            return E_INVALIDARG;
        }
        *child = nullptr;
        // The walk starts at this container. Each dot-separated part must name a child of the node
        // reached so far. From the root, "DxDiag_SystemInfo" succeeds, but "DxDiag_SystemInfo.X"
        // fails because that node has no children.
        std::shared_ptr<const Node> node = node_;
        std::u16string_view path(name);
        // "A.B" names the child B of the child A.
        while (true)
        {
            const size_t dot = path.find(u'.');
            const std::u16string_view part = path.substr(0, dot);
            std::shared_ptr<const Node> next;
            // The loop does not stop at the first match, so among duplicate names the last one
            // wins.
            for (const auto& [childName, childNode] : node->children)
            {
                if (childName == part)
                {
                    next = childNode;
                }
            }
            if (!next)
            {
                return E_INVALIDARG;
            }
            node = next;
            if (dot == std::u16string_view::npos)
            {
                break;
            }
            // This drops the part and its dot, so "A.B" becomes "B" for the next round.
            path.remove_prefix(dot + 1);
        }
        *child = new Container(node);
        return S_OK;
    }

    HRESULT GetNumberOfProps(DWORD* count) override
    {
        if (!count)
        {
            return E_INVALIDARG;
        }
        *count = static_cast<DWORD>(node_->properties.size());
        return S_OK;
    }

    HRESULT EnumPropNames(DWORD index, LPWSTR name, DWORD capacity) override
    {
        if (index >= node_->properties.size())
        {
            return E_INVALIDARG;
        }
        return CopyName(node_->properties[index].first, name, capacity);
    }

    HRESULT GetProp(LPCWSTR name, VARIANT* value) override
    {
        if (!name || !value)
        {
            return E_INVALIDARG;
        }
        // Names are found by a linear, exact, case-sensitive comparison. When nothing matches, the
        // caller's variant is left untouched.
        for (const auto& [propertyName, property] : node_->properties)
        {
            if (propertyName != name)
            {
                continue;
            }
            // This frees any BSTR the variant already held. That is why the variant must be
            // initialised: an uninitialised vt of VT_BSTR would free an arbitrary pointer.
            VariantClear(value);
            if (const DWORD* number = std::get_if<DWORD>(&property))
            {
                value->vt = VT_UI4;
                value->ulVal = *number;
                return S_OK;
            }
            const auto& text = std::get<std::u16string>(property);
            value->bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
            // When allocation fails, the variant stays VT_EMPTY from the clear above.
            if (!value->bstrVal)
            {
                return E_OUTOFMEMORY;
            }
            value->vt = VT_BSTR;
            return S_OK;
        }
        return E_INVALIDARG;
    }

private:
    const std::shared_ptr<const Node> node_;
};

class Provider final : public win32::ComObject<IDxDiagProvider>
{
public:
    Provider() : win32::ComObject<IDxDiagProvider>(&IID_IDxDiagProvider) {}

    HRESULT Initialize(DXDIAG_INIT_PARAMS* parameters) override
    {
        if (!parameters)
        {
            return E_POINTER;
        }
        // dwSize must equal the structure's size exactly, and the header version must be
        // DXDIAG_DX9_SDK_VERSION (111).
        if (parameters->dwSize != sizeof(DXDIAG_INIT_PARAMS) ||
            parameters->dwDxDiagHeaderVersion != DXDIAG_DX9_SDK_VERSION)
        {
            return E_INVALIDARG;
        }
        // The tree is rebuilt on every call from the current answer, so calling Initialize again
        // after ReplaceInstalledDirectX picks up the change. Containers already handed out keep
        // the old tree.
        root_ = BuildTree(CurrentInstalledDirectX());
        return S_OK;
    }

    HRESULT GetRootContainer(IDxDiagContainer** root) override
    {
        if (!root)
        {
            return E_POINTER;
        }
        *root = nullptr;
        // root_ stays null until an Initialize call succeeds.
        if (!root_)
        {
            return CO_E_NOTINITIALIZED;
        }
        *root = new Container(root_);
        return S_OK;
    }

private:
    std::shared_ptr<const Node> root_;
};

}  // namespace

IUnknown* MakeProvider()
{
    // The caller receives the provider's IDxDiagProvider view as an IUnknown. CoCreateInstance
    // then queries it for the interface requested.
    return static_cast<IDxDiagProvider*>(new Provider());
}

}  // namespace varnholm::dxdiag
