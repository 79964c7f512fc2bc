#pragma once
// How the launcher tells the viewer which file is the book: an open descriptor of the book file
// (not a name, which a page or another program could point elsewhere), named in EBOOK_BOOK_FD.
// The viewer takes it only when it runs from a runtime folder and the file carries that very
// runtime, so a stray variable cannot make any other viewer read or replace another file.

#include <optional>
#include <string>

namespace ebook {

// The viewer's file name inside a runtime folder.
inline constexpr char kRuntimeViewerName[] = "ebook";

// In the launcher: `fd` stays open across the viewer's exec.
void HandBookToViewer(int fd);

// In the viewer, before anything reads the book: the handed-over descriptor (closed on exec from
// now on) when `own_folder` is a runtime folder and the book carries its runtime; nullopt when no
// book was handed over or this is no runtime's viewer. The variable is removed either way. Throws
// RuntimePackError when a runtime's viewer is handed a file that is not a book of its runtime.
std::optional<int> TakeBookFromLauncher(const std::string& own_folder);

}  // namespace ebook
