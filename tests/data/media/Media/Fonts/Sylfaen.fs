Texture = "Media/Fonts/Sylfaen.png";
Size = 14;
