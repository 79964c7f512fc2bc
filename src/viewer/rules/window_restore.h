#pragma once
// The window and side pane of a book's last run, brought back within what the book's frame allows
// and onto the screens there are now (another monitor layout, a smaller screen).

#include <vector>

#include "viewer/rules/reading_state.h"
#include "viewer/rules/screen_fit.h"
#include "viewer/rules/window_frame.h"

namespace ebook {

// Whether the reader can change the window's size (not a single border or a tool window).
bool ReaderMayResize(BorderKind border);

// `outer` moved onto the screen it overlaps most (the first area, the primary screen's, when it
// overlaps none) and no larger than that screen's area, so that its frame lies on the area whole.
// Without a screen that reports an area the rectangle stays as it is, at most `fallback` large.
WindowRect BringOntoScreens(const WindowRect& outer, const std::vector<ScreenArea>& areas,
                            PixelSize fallback);

// How the window starts from the stored state, where the book's settings gave `book_size` (its
// outer size, already fitted to the screen). The stored place and size win over the settings';
// a window of fixed size keeps the book's size at the stored place. The stored maximised state is
// taken where the reader could have made it (a resizable window with its maximise box and caption
// buttons) or where the book starts maximised itself; otherwise the window starts normal.
WindowState RestoredWindow(const WindowState& stored, const WindowFrame& frame, PixelSize book_size,
                           const std::vector<ScreenArea>& areas);

// The side pane's width in a window `window_width` wide: at least the pane's `minimum`, and
// leaving the page at least as much.
int RestoredPaneWidth(int stored, int minimum, int window_width);

}  // namespace ebook
