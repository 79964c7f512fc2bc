#pragma once
// Where no OpenGL context can be made (no driver for the display: a virtual machine, a remote
// desktop, a minimal install), the web view's scene graph would still ask for one and the first
// window flush would crash. The viewer asks once, before its first web view, and draws in
// software when the answer is no.

namespace ebook {

// After QApplication, before any web view: chooses OpenGL or software drawing for windows on a
// display and says which on one line of stderr. A scene graph back end the reader set
// (QT_QUICK_BACKEND) is kept; on the offscreen and minimal platforms nothing is changed.
void ChooseRendering();

}  // namespace ebook
