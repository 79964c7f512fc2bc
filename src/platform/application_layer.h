#pragma once
// Stands in for the class library's application object: the application's title, the message
// pump and a quit request that may come before the loop runs.

#include <QString>

namespace ebook {

// The application's title (task bar text, caption of message boxes); until set, the program's
// file name without its extension.
QString ApplicationTitle();
void SetApplicationTitle(const QString& title);
// The caption of an error box: the application's title, or the program's file name while the title
// is empty (start-up sets it empty until the book's title is known), so that the reader sees which
// book the error is about.
QString ErrorBoxCaption();

// Handles all pending events once.
void ProcessMessages();

// Runs the application's message loop until it is asked to end; returns its exit code.
int RunMessageLoop();
// True while events are handled by that loop itself, not by a loop nested in it (a modal box) nor
// by event handling before it began: only there may a window that is in use go away.
bool InMessageLoop();

// Posts a quit request. The first event handling after it takes it: it ends every running event
// loop, and Terminated() is true from then on, so a message loop that has not begun yet is not
// entered at all.
void PostQuitMessage();
bool Terminated();
// Back to the start state (tests run several start-ups in one process).
void ResetTerminated();

// False on the offscreen and minimal platforms, where nobody can see or answer a window.
bool HasDisplay();

}  // namespace ebook
