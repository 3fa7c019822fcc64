/*
 * Checks the DxDiag provider and the COM runtime calls that create it. Each fixture test first
 * injects a DirectX version through the testing helpers and then calls Open. Open creates the
 * provider, initializes it, and takes the root container and its DxDiag_SystemInfo child, which
 * holds the major and minor numbers as VT_UI4 and the letter as a BSTR. SetUp starts COM and
 * TearDown releases whatever Open obtained before CoUninitialize. The last test calls
 * CoCreateInstance and Initialize directly to reach their error results.
 */
#include <gtest/gtest.h>

#include <string>

#include "dxdiag.h"
#include "testing_directx.h"

namespace
{

// Reads the system-information container the way a version check does.
class ProviderTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(CoInitialize(nullptr), S_OK); }
    // Each pointer is checked because Open can stop partway through; the interfaces are released
    // before CoUninitialize, since COM objects must be let go before their apartment ends.
    void TearDown() override
    {
        if (system_)
        {
            system_->Release();
        }
        if (root_)
        {
            root_->Release();
        }
        if (provider_)
        {
            provider_->Release();
        }
        CoUninitialize();
        varnholm::testing::RestoreDirectX();
    }

    // Every test injects its version before calling Open.
    void Open()
    {
        ASSERT_EQ(CoCreateInstance(CLSID_DxDiagProvider, nullptr, CLSCTX_INPROC_SERVER, IID_IDxDiagProvider,
                                   reinterpret_cast<void**>(&provider_)),
                  S_OK);
        // The fields are the struct size, the header version, WHQL checks turned off, and a null
        // reserved pointer.
        DXDIAG_INIT_PARAMS parameters{sizeof(DXDIAG_INIT_PARAMS), DXDIAG_DX9_SDK_VERSION, FALSE, nullptr};
        ASSERT_EQ(provider_->Initialize(&parameters), S_OK);
        ASSERT_EQ(provider_->GetRootContainer(&root_), S_OK);
        // Names are passed as u"" literals, so WCHAR here is a 16-bit character type, as the
        // u16string comparisons below also show.
        ASSERT_EQ(root_->GetChildContainer(u"DxDiag_SystemInfo", &system_), S_OK);
    }

    IDxDiagProvider* provider_ = nullptr;
    IDxDiagContainer* root_ = nullptr;
    IDxDiagContainer* system_ = nullptr;
};

TEST_F(ProviderTest, ReportsTheInjectedVersion)
{
    varnholm::testing::ReportDirectX(9, 0, 'c');
    Open();
    VARIANT value;
    VariantInit(&value);
    ASSERT_EQ(system_->GetProp(u"dwDirectXVersionMajor", &value), S_OK);
    EXPECT_EQ(value.vt, VT_UI4);
    EXPECT_EQ(value.ulVal, 9u);
    VariantClear(&value);
    ASSERT_EQ(system_->GetProp(u"dwDirectXVersionMinor", &value), S_OK);
    EXPECT_EQ(value.vt, VT_UI4);
    EXPECT_EQ(value.ulVal, 0u);
    VariantClear(&value);
    ASSERT_EQ(system_->GetProp(u"szDirectXVersionLetter", &value), S_OK);
    ASSERT_EQ(value.vt, VT_BSTR);
    EXPECT_EQ(std::u16string(value.bstrVal), u"c");
    // Together with the comparison above, this length of 1 shows that the BSTR holds exactly one
    // character.
    EXPECT_EQ(SysStringLen(value.bstrVal), 1u);
    VariantClear(&value);
    // VariantClear frees the BSTR and sets vt back to VT_EMPTY, so the variant can be used again
    // without a new VariantInit.
    EXPECT_EQ(value.vt, VT_EMPTY);
}

TEST_F(ProviderTest, VersionWithoutLetterGivesEmptyLetter)
{
    // A letter of 0 means no letter, which comes back as an empty BSTR and not as a missing
    // property.
    varnholm::testing::ReportDirectX(8, 1, 0);
    Open();
    VARIANT value;
    VariantInit(&value);
    ASSERT_EQ(system_->GetProp(u"szDirectXVersionLetter", &value), S_OK);
    ASSERT_EQ(value.vt, VT_BSTR);
    EXPECT_EQ(value.bstrVal[0], 0);
    VariantClear(&value);
}

TEST_F(ProviderTest, ProviderThatTellsNothingHasNoVersionProperties)
{
    varnholm::testing::ReportNoDxDiag();
    Open();
    VARIANT value;
    VariantInit(&value);
    // Without injected data the container has no properties, so GetProp refuses with E_INVALIDARG
    // and leaves the variant empty.
    EXPECT_EQ(system_->GetProp(u"dwDirectXVersionMajor", &value), E_INVALIDARG);
    EXPECT_EQ(value.vt, VT_EMPTY);
    // count starts at 99 so the check shows that it is written as zero.
    DWORD count = 99;
    ASSERT_EQ(system_->GetNumberOfProps(&count), S_OK);
    EXPECT_EQ(count, 0u);
}

TEST_F(ProviderTest, ContainersCanBeWalkedByIndexAndPath)
{
    varnholm::testing::ReportDirectX(9, 0, 'c');
    Open();
    DWORD count = 0;
    ASSERT_EQ(root_->GetNumberOfChildContainers(&count), S_OK);
    ASSERT_EQ(count, 1u);
    WCHAR name[32];
    ASSERT_EQ(root_->EnumChildContainerNames(0, name, 32), S_OK);
    EXPECT_EQ(std::u16string(name), u"DxDiag_SystemInfo");
    // DxDiag_SystemInfo has 17 characters and needs 18 slots with its terminator, so a buffer of 5
    // is too small; index 1 is past the only child.
    EXPECT_EQ(root_->EnumChildContainerNames(0, name, 5), DXDIAG_E_INSUFFICIENT_BUFFER);
    EXPECT_EQ(root_->EnumChildContainerNames(1, name, 32), E_INVALIDARG);
    // Index 2 names the letter property, which is the third property in the container.
    ASSERT_EQ(system_->EnumPropNames(2, name, 32), S_OK);
    EXPECT_EQ(std::u16string(name), u"szDirectXVersionLetter");

    // missing starts non-null so the check shows that a failed lookup writes null; the dotted path
    // walks into the child and then fails on the unknown part.
    IDxDiagContainer* missing = reinterpret_cast<IDxDiagContainer*>(1);
    EXPECT_EQ(root_->GetChildContainer(u"DxDiag_SystemInfo.Nothing", &missing), E_INVALIDARG);
    EXPECT_EQ(missing, nullptr);
}

TEST(ComRuntime, CreationChecksInitialisationClassAndAggregation)
{
    // object starts non-null so each failed creation can be seen to clear it.
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(
        CoCreateInstance(CLSID_DxDiagProvider, nullptr, CLSCTX_INPROC_SERVER, IID_IDxDiagProvider, &object),
        CO_E_NOTINITIALIZED);
    EXPECT_EQ(object, nullptr);

    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    // A second CoInitialize on the same thread gives S_FALSE and still needs its own
    // CoUninitialize, which is why there are two at the end.
    EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
    EXPECT_EQ(
        CoCreateInstance(IID_IDxDiagContainer, nullptr, CLSCTX_INPROC_SERVER, IID_IDxDiagProvider, &object),
        REGDB_E_CLASSNOTREG);
    EXPECT_EQ(CoCreateInstance(CLSID_DxDiagProvider, reinterpret_cast<LPUNKNOWN>(&object),
                               CLSCTX_INPROC_SERVER, IID_IDxDiagProvider, &object),
              CLASS_E_NOAGGREGATION);
    EXPECT_EQ(
        CoCreateInstance(CLSID_DxDiagProvider, nullptr, CLSCTX_INPROC_SERVER, IID_IDxDiagContainer, &object),
        E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);

    ASSERT_EQ(
        CoCreateInstance(CLSID_DxDiagProvider, nullptr, CLSCTX_INPROC_SERVER, IID_IDxDiagProvider, &object),
        S_OK);
    auto* provider = static_cast<IDxDiagProvider*>(object);
    IDxDiagContainer* root = nullptr;
    // Before Initialize succeeds, the root container is refused with CO_E_NOTINITIALIZED.
    EXPECT_EQ(provider->GetRootContainer(&root), CO_E_NOTINITIALIZED);
    DXDIAG_INIT_PARAMS wrongSize{16, DXDIAG_DX9_SDK_VERSION, FALSE, nullptr};
    // When the struct really is 16 bytes, the wrong size would be the right one, so the check is
    // skipped.
    if (sizeof(DXDIAG_INIT_PARAMS) != 16)
    {
        EXPECT_EQ(provider->Initialize(&wrongSize), E_INVALIDARG);
    }
    // Only the header version differs from a valid call, so the refusal comes from that field.
    DXDIAG_INIT_PARAMS wrongVersion{sizeof(DXDIAG_INIT_PARAMS), 110, FALSE, nullptr};
    EXPECT_EQ(provider->Initialize(&wrongVersion), E_INVALIDARG);
    // Release returning 0 shows that the test held the only reference.
    EXPECT_EQ(provider->Release(), 0u);
    CoUninitialize();
    CoUninitialize();
}

}  // namespace
