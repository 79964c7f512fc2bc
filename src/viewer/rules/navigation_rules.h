#pragma once
// What Back, Next and the table-of-contents steps do, decided from the DATA flags and the state of
// the window, without a window.

#include <vector>

#include "controls/toc_stream.h"

namespace ebook {

enum class StepAction {
  kEnableTimer,  // automatic advance: Back and Next only resume the timer
  kTocStep,      // listaBack / listaNext
  kHistory,      // the browser's own GoBack / GoForward
  kNothing,
};

// The first rule that applies: position 27 '1', position 20 '1', history in that direction.
StepAction BackAction(char flag27, char flag20, bool can_go_back);
StepAction NextAction(char flag27, char flag20, bool can_go_forward);

// The browser's command-state reports are recorded only when position 20 is '0'.
inline bool RecordsCommandStates(char flag20) {
  return flag20 == '0';
}

// The selections listaNext and listaBack make, in order (nullptr: the selection is cleared). Each
// change of selection opens the selected node's page, so every step counts: Next with nothing
// selected selects the first node and then the second.
std::vector<const TocNode*> ListaNextSelections(const TocTree& tree, const TocNode* selected);
std::vector<const TocNode*> ListaBackSelections(const TocTree& tree, const TocNode* selected);

}  // namespace ebook
