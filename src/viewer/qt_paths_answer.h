#pragma once
// The viewer's answer to the builder's query for the places of its Qt (runtime/qt_paths_query.h).

namespace ebook {

// True when the query was asked for and answered: the program then ends with status 0.
bool AnswerQtPathsQuery();

}  // namespace ebook
