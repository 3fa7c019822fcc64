/*
 * Defines the program's constant strings and a helper that drops a leading placeholder tag, such
 * as the one that opens MainSiteLink.
 */
#include "saver/SaverStrings.h"

#include <string>

namespace
{

constexpr int kMainSiteLinkLength = 165;

String PaddedLink(const char* text)
{
    std::string link = text;
    // resize pads with blanks to 165 bytes, or cuts a longer text down to 165.
    link.resize(kMainSiteLinkLength, ' ');
    return String::FromBytes(link.data(), static_cast<int32_t>(link.size()));
}

}  // namespace

const String ProductName = "Varnholm 3D Screensaver";
const String RegistryKeyPath = "Software\\Orvane Studio\\Varnholm 3D Screensaver";
String MainSiteLink = PaddedLink("%MainSite%https://www.orvane-studio.example/");
const String DirectXDownloadLink = "https://www.microsoft.com/en-us/download/details.aspx?id=35";
const String DefaultModelPath = "media/1.udf";

String StripPlaceholderTag(const String& text)
{
    const std::string_view view = text.View();
    // The search starts at index 1, past the tag's opening "%"; for "%MainSite%" the next "%" is
    // at 9, so the result starts at index 10.
    const size_t percent = view.size() > 1 ? view.find('%', 1) : std::string_view::npos;
    if (percent == std::string_view::npos)
    {
        return text;
    }
    return String::FromBytes(view.data() + percent + 1, static_cast<int32_t>(view.size() - percent - 1));
}
