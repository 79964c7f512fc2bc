#pragma once
// Which page the main window opens first.

#include <string_view>

#include "units/byte_text.h"

namespace ebook {

// The marker argument with which a replaced copy restarts itself; never a page name.
inline constexpr std::string_view kRestartMarker{"deltemp"};

struct FirstPageChoice {
  std::string_view base_url;        // BaseURL of the chosen page delivery
  std::string_view home;            // [cSettings] home
  bool bookmark_on = false;         // [cEve] bookmark
  std::string_view bookmark_url;    // the stored page, in any form a bookmark was stored in
  std::string_view first_argument;  // the program's first command-line argument, or empty
};

struct ChosenPage {
  Bytes url;
  // The address came from the command line or the bookmark store: no command of it may run.
  bool outside = false;
};

// A page named on the command line wins over the bookmark, and the bookmark over home. The
// bookmark is a full address; home and the argument are page names after BaseURL. A command link
// in the bookmark or the argument counts as the page before it, or as nothing when no page is
// named there.
ChosenPage ChooseFirstPage(const FirstPageChoice& choice);

}  // namespace ebook
