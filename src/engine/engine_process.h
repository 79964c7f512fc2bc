#pragma once
// The engine's process set-up, which must come before QApplication exists.

namespace ebook {

// The engine's sandbox is switched off only when running as root (Chromium refuses to start there
// with it), and the internal page scheme is registered.
void PrepareEngineProcess();

}  // namespace ebook
