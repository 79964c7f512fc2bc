#include "viewer/rules/window_frame.h"

#include "settings/devo_settings.h"

namespace ebook {

WindowFrame FrameFromData(std::string_view data) {
  WindowFrame frame;
  const char border = DataFlag(data, kDataBorder);
  switch (border) {
    case '0':
      frame.border = BorderKind::kNone;
      break;
    case '1':
      frame.border = BorderKind::kSingle;
      break;
    case '2':
      frame.border = BorderKind::kSizeable;
      break;
    case '3':
      frame.border = BorderKind::kToolWindow;
      break;
    case '4':
      frame.border = BorderKind::kSizeableToolWindow;
      break;
    default:
      break;  // the designed sizeable border
  }
  if (border != '1' && border != '2') return frame;

  switch (DataFlag(data, kDataPlacement)) {
    case '0':
      frame.placement = Placement::kCentred;
      break;
    case '1':
      frame.placement = Placement::kMinimised;
      break;
    case '2':
      frame.placement = Placement::kMaximised;
      break;
    default:
      frame.placement = Placement::kSystemDefault;
      break;
  }
  frame.minimize_box = DataFlag(data, kDataMinimizeBox) != '0';
  frame.maximize_box = DataFlag(data, kDataMaximizeBox) != '0';
  frame.system_menu = DataFlag(data, kDataSystemMenu) != '0';
  return frame;
}

}  // namespace ebook
