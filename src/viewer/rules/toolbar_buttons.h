#pragma once
// The window's speed buttons by role. Each value is the n of the form name SpeedButton<n>, which
// books' settings and the window's button array go by, so the numbers never change.

namespace ebook {

enum ToolbarButton : int {
  kBackButton = 1,
  kNextButton = 2,
  kReloadButton = 3,
  kHomeButton = 4,
  kStopButton = 5,
  kSearchButton = 6,
  kPrintButton = 7,
  kAboutButton = 8,
  kExitButton = 9,
  // The search pane's close button ("X"); its tooltip is the book's Close caption.
  kSearchCloseButton = 10,
  // The contents pane's close button.
  kTocCloseButton = 11,
  kContentButton = 12,
};

// Entries of the window's button array: SpeedButton[0] stands unused so that n indexes
// SpeedButton<n>.
inline constexpr int kSpeedButtonSlots = kContentButton + 1;

}  // namespace ebook
