#pragma once
// The licences of what the viewer runs on, shown from the About box's "Licences" link.

class QWidget;

namespace ebook {

// A modal box with the licences (runtime/runtime_licences.h) of the viewer's own folder.
void ShowLicences(QWidget* parent);

}  // namespace ebook
