#pragma once
// The viewer's message boxes (start, close and in-page messages) and the error box that reports an
// error out of a form's creation.

#include <vector>

#include <QString>

namespace ebook {

class PageMessageGate;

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
// An OK box that a page asked for: nothing once the reader has stopped the page's messages, and
// from its second message on the box offers to stop them (page_message_gate.h).
void ShowPageMessageBox(const QString& caption, const QString& text, PageMessageGate& gate);
// An OK box with the error icon.
void ShowErrorBox(const QString& caption, const QString& text);

}  // namespace ebook
