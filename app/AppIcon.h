// The program's icon (main window and About box), drawn at run time so that
// the program needs no image files.
#pragma once

class wxBitmap;
class wxIcon;

// The icon at side x side pixels.
wxBitmap AppIconBitmap(int side);
wxIcon AppIcon();
