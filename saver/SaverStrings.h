#pragma once
// The program-wide constant strings of the screensaver.

#include "foundation/String.h"

// "Varnholm 3D Screensaver": the saver window's class name and title.
extern const String ProductName;
// Where the settings live under HKEY_CURRENT_USER.
extern const String RegistryKeyPath;
// "%MainSite%", the maker's web-site address, then blanks up to 165 characters.
// WinMain strips the tag at start-up; the settings dialog opens the rest.
extern String MainSiteLink;
// The DirectX 9 download page, opened from the DirectX dialog.
extern const String DirectXDownloadLink;
// The model loaded when the settings name none.
extern const String DefaultModelPath;

// Everything after the first "%" at index 1 or later (trailing blanks kept);
// a copy of the text when there is no such "%".
String StripPlaceholderTag(const String& text);
