#pragma once
// The main window's border, placement and caption buttons, decided from the DATA flags.

#include <string_view>

namespace ebook {

enum class BorderKind { kNone, kSingle, kSizeable, kToolWindow, kSizeableToolWindow };
enum class Placement { kSystemDefault, kCentred, kMinimised, kMaximised };

struct WindowFrame {
  BorderKind border = BorderKind::kSizeable;
  Placement placement = Placement::kCentred;
  bool minimize_box = true;
  bool maximize_box = true;
  bool system_menu = true;
  friend bool operator==(const WindowFrame&, const WindowFrame&) = default;
};

// Position 29 picks the border. Only a single or sizeable border reads positions 30 (placement)
// and 31 to 33 (minimise box, maximise box, system menu); every other border is centred and keeps
// all three caption buttons.
WindowFrame FrameFromData(std::string_view data);

}  // namespace ebook
