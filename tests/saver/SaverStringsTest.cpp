/*
 * Checks StripPlaceholderTag, which by these cases drops everything through the first '%' after
 * the opening character and returns text without such a '%' unchanged. Also checks the tagged,
 * padded shape of MainSiteLink.
 */
#include <gtest/gtest.h>

#include "saver/SaverStrings.h"

namespace
{

TEST(SaverStringsTest, StripPlaceholderTagKeepsWhatFollowsTheTagWithItsBlanks)
{
    EXPECT_EQ(StripPlaceholderTag("%MainSite%abc   ").View(), "abc   ");
    EXPECT_EQ(StripPlaceholderTag("plain text").View(), "plain text");
    EXPECT_EQ(StripPlaceholderTag("%only at start").View(), "%only at start");
    // A lone '%' that is not the first character still counts as the tag's end.
    EXPECT_EQ(StripPlaceholderTag("50% off").View(), " off");
    EXPECT_EQ(StripPlaceholderTag("%Tag%").View(), "");
    EXPECT_EQ(StripPlaceholderTag("").View(), "");
}

TEST(SaverStringsTest, MainSiteLinkIsTaggedAndPaddedTo165Characters)
{
    EXPECT_EQ(MainSiteLink.Length(), 165);
    EXPECT_EQ(MainSiteLink.View().substr(0, 10), "%MainSite%");
    const String stripped = StripPlaceholderTag(MainSiteLink);
    // 165 characters minus the 10-character "%MainSite%" tag leaves 155.
    EXPECT_EQ(stripped.Length(), 155);
    EXPECT_EQ(stripped.View().substr(0, 8), "https://");
    EXPECT_EQ(ProductName.View(), "Varnholm 3D Screensaver");
}

}  // namespace
