// The note of book_note.h, in a section of its own ("a": loaded, so that it lies in the first
// segment with the linker's other notes). Linked into the viewer and the launcher as an object,
// not from a library, which would leave it out as nothing refers to it.
asm(R"(
  .pushsection .note.ebook, "a", @note
  .balign 4
  .long 6
  .long 16
  .long 1
  .asciz "ebook"
  .balign 4
  .ascii "EBOOK:PROGRAM\0\0\0"
  .balign 4
  .popsection
)");
