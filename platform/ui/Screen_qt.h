// The screen window's Qt side, for the other Qt files of the layer only (never a public
// header): the menu bar strip that the Menu Manager fills, and the window itself.
#pragma once

class QWidget;
class QWindow;

// The top-level widget that is the toolbox's screen; null before InitWindows or without an
// application object.
QWidget* ScreenWidget();
QWindow* ScreenWindowHandle();
// The strip across the top of the screen, GetMBarHeight() high. The Menu Manager puts its menu
// bar into it (as a child filling it); a press in the strip that no child takes is a press in
// the menu bar (inMenuBar) for the program's own event loop.
QWidget* ScreenMenuBarStrip();
// How often the screen window has painted itself, and how many pixels in all; false without it.
bool ScreenPaintCounts(long* paints, long long* area);
