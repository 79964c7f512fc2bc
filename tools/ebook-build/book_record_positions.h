#pragma once
// The positions of a book's records, written first: planned with a placeholder of their final
// size, since the records' sizes are known only once they are deflated, and written over it then.

#include <string>
#include <vector>

#include "ebook-build/book_archive.h"

namespace ebook {

// Puts the positions record before all of `records` (the book's whole plan, pages included).
void PlanRecordPositions(std::vector<PlannedRecord>& records);

// Writes the positions of the records of `plan`, written at the file offsets `offsets` into the
// file `path` of `file_size` bytes, over the placeholder. Raises EFCreateError(path) when the
// file cannot be written.
void WriteRecordPositions(const std::string& path, const BookPlan& plan,
                          const std::vector<size_t>& offsets, size_t file_size);

}  // namespace ebook
