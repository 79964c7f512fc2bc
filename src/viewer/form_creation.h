#pragma once
// A form's creation event runs inside the form's creation: an error out of it is shown in the
// error box (message and a full stop, the application's title as caption), and the form is still
// made and shown.

#include <functional>

namespace ebook {

// Runs `creation_event`; an error out of it is reported as above. Returns false when it failed.
bool RunCreationEvent(const std::function<void()>& creation_event);

}  // namespace ebook
