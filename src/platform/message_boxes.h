#pragma once
// The viewer's message boxes (start, close and in-page messages) and the error box that reports an
// error out of a form's creation.

#include <vector>

#include <QString>

namespace ebook {

enum class MessageBoxMode {
  kShow,         // a modal box that waits for the reader
  kEcho,         // the text on stderr only: nobody could answer a box (no display)
  kAutoDismiss,  // a box that closes itself after a moment, text also on stderr (screenshots)
  kRecord,       // kept in a list and not shown (tests)
};

struct ShownMessage {
  QString caption;
  QString text;
  bool error = false;
};

// Until set, kShow when a display exists and kEcho otherwise.
void SetMessageBoxMode(MessageBoxMode mode);
MessageBoxMode CurrentMessageBoxMode();

const std::vector<ShownMessage>& RecordedMessages();
void ClearRecordedMessages();

// An OK box with the text.
void ShowMessageBox(const QString& caption, const QString& text);
// An OK box with the error icon.
void ShowErrorBox(const QString& caption, const QString& text);

}  // namespace ebook
