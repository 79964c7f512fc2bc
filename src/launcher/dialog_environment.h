#pragma once
// The launcher's boxes and its progress window are the desktop's own programs (zenity, kdialog,
// xmessage): they must run as the reader's desktop runs them. What the launcher sets for the
// viewer (the runtime's library path above all: with it zenity loads the runtime's libraries, and
// fails where those cannot be mapped) never reaches them.

namespace ebook {

// Keeps a copy of the reader's environment: called first thing, before the launcher changes any
// variable.
void KeepReaderEnvironmentForDialogs();

// That copy, for posix_spawn (null-terminated); the process's own environment when none was kept.
char* const* DialogEnvironment();

}  // namespace ebook
