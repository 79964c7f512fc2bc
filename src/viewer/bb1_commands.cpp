// TBB1's in-page command links and its browser event policy: the context menu and the Ctrl keys.
//
// A command link runs only when the book made its address: the window's own loads of the book's
// data, or a click or script of a page that is the book's own (a page of the page protocol, or a
// file of the extracted page folder) in a page whose frames are all the book's own. Addresses from
// the command line, the bookmark store, the engine's history, redirects and reloads, or any page
// from outside never run one: their navigation is cancelled and nothing runs, so that no web page
// a book links to can start programs on the reader's machine.
#include <algorithm>

#include <QTimer>
#include <QUrl>

#include "os/case_folded_path.h"
#include "os/folder_at.h"
#include "os/os_files.h"
#include "platform/application_layer.h"
#include "platform/message_boxes.h"
#include "platform/shell_open.h"
#include "settings/devo_settings.h"
#include "viewer/bb1.h"
#include "viewer/qt_text.h"
#include "viewer/rules/command_link.h"
#include "viewer/rules/command_origin.h"
#include "viewer/rules/outside_link.h"
#include "viewer/rules/windows_paths.h"

namespace ebook {

namespace {

// "$WIN$" stands for the root file system here, and "$DRV$" for the mount point that holds the
// executable.
OpenPlace PlaceOfExecutable() {
  OpenPlace place;
  place.executable_folder = BookFileFolder();
  place.drive = MountPointOf(place.executable_folder);
  return place;
}

}  // namespace

CommandOrigin TBB1::CommandOriginOf(const NavigationOrigin& origin) const {
  CommandOrigin judged;
  switch (origin.kind) {
    case NavigationOrigin::Kind::kHost:
      judged.source = AddressSource::kBook;
      break;
    case NavigationOrigin::Kind::kHostOutside:
      judged.source = AddressSource::kOutside;
      break;
    case NavigationOrigin::Kind::kDocument: {
      judged.source = AddressSource::kPage;
      const auto own_page = [this](const QString& address) { return IsBookPageAddress(address); };
      judged.document_is_book_page = own_page(origin.document);
      judged.page_is_book_page = own_page(origin.page);
      judged.frames_are_book_pages =
          std::all_of(origin.frames.begin(), origin.frames.end(), own_page);
      break;
    }
    case NavigationOrigin::Kind::kEngine:
      judged.source = AddressSource::kEngine;
      break;
  }
  return judged;
}

void TBB1::BindCommands() {
  webbrowser1->OnBeforeNavigate2 = [this](const QString& url, const NavigationOrigin& origin,
                                          bool& cancel) {
    webbrowser1BeforeNavigate2(url, origin, cancel);
  };
  webbrowser1->OnShowContextMenu = [this] { return webbrowser1ShowContextMenu(); };
  webbrowser1->OnTranslateAccelerator = [this](Qt::KeyboardModifiers keys) {
    return webbrowser1TranslateAccelerator(keys);
  };
}

void TBB1::webbrowser1BeforeNavigate2(const QString& url, const NavigationOrigin& origin,
                                      bool& cancel) {
  const std::optional<CommandLink> link = ParseCommandLink(TextBytes(url));
  if (!link) {
    // A link out of the book opens on the desktop, once the engine's callback has returned.
    if (origin.replaces_page && OpensOnTheDesktop(TextBytes(url))) {
      cancel = true;
      QTimer::singleShot(0, this, [target = TextBytes(url)] { OpenWithShell(target); });
    }
    return;
  }
  cancel = true;
  if (link->command == PageCommand::kUnknown) return;
  if (!MayRunCommand(CommandOriginOf(origin))) return;
  // The command runs once the engine's callback has returned: a message box or the closing of the
  // window must not run inside it.
  QTimer::singleShot(0, this, [this, command = link->command, argument = link->argument] {
    RunPageCommand(static_cast<int>(command), argument);
  });
}

void TBB1::RunPageCommand(int command, const Bytes& argument) {
  switch (static_cast<PageCommand>(command)) {
    case PageCommand::kShow:
      ShowPageMessageBox(ApplicationTitle(), BookText(argument), webbrowser1->message_gate());
      break;
    case PageCommand::kOpen:
      OpenWithShell(OpenTargetOf(argument, PlaceOfExecutable()));
      break;
    case PageCommand::kExit:
      SpeedButton9Click();
      break;
    case PageCommand::kFind:
      // The search pane as the Search button shows it, and the find bar for the page itself.
      SpeedButton6Click();
      webbrowser1->ShowFindBar();
      break;
    case PageCommand::kToc:
      SpeedButton12Click();
      break;
    case PageCommand::kPrint:
      SpeedButton7Click();
      break;
    case PageCommand::kUnknown:
      break;
  }
}

// The book's own pages, as the viewer saw them load: documents that the page protocol served from
// the book's records, or files below the extracted page folder's descriptor. A document that only
// says so of itself (an address made by a script, a folder swapped for another) is none.
bool TBB1::IsBookPageAddress(const QString& address) const {
  switch (delivery_) {
    case Delivery::kProtocol:
      return address.startsWith(QLatin1String("http://ebook/"), Qt::CaseInsensitive) &&
             session_->ServedBookDocument(QUrl(address));
    case Delivery::kExtraction: {
      const QUrl url(address);
      if (!url.isLocalFile() || BaseURL.empty()) return false;
      const Bytes path = TextBytes(url.toLocalFile());
      if (!path.starts_with(BaseURL)) return false;
      const auto below = [this](const Bytes& file) {
        return IsFileBelowFolder(page_folder_.get(), std::string_view(file).substr(BaseURL.size()),
                                 file);
      };
      if (below(path)) return true;
      // A link differing from its file only in letter case opens that file.
      const std::optional<std::string> found =
          FindPathIgnoringCase(BaseURL, std::string_view(path).substr(BaseURL.size()));
      return found && found->starts_with(BaseURL) && below(*found);
    }
    case Delivery::kNone:
      break;
  }
  return false;
}

HRESULT TBB1::webbrowser1ShowContextMenu() {
  return DataFlag(kDataNoContextMenu) == '1' ? S_OK : S_FALSE;
}

HRESULT TBB1::webbrowser1TranslateAccelerator(Qt::KeyboardModifiers keys) {
  return keys.testFlag(Qt::ControlModifier) ? S_OK : S_FALSE;
}

}  // namespace ebook
