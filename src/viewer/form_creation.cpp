#include "viewer/form_creation.h"

#include <exception>

#include "platform/application_layer.h"
#include "platform/message_boxes.h"
#include "viewer/qt_text.h"
#include "viewer/rules/error_box_text.h"

namespace ebook {

bool RunCreationEvent(const std::function<void()>& creation_event) {
  try {
    creation_event();
    return true;
  } catch (const std::exception& error) {
    ShowErrorBox(ErrorBoxCaption(), BookText(ReaderErrorText(error)));
    return false;
  }
}

}  // namespace ebook
