#include "ebook-build/book_archive.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "controls/toc_stream.h"
#include "ebook-build/bmp_check.h"
#include "ebook-build/book_checks.h"
#include "ebook-build/book_folder.h"
#include "ebook-build/book_record_positions.h"
#include "ebook-build/splash_seconds.h"
#include "ebook-build/toc_outline.h"
#include "os/os_files.h"
#include "settings/devo_settings.h"
#include "settings/settings_text.h"
#include "units/archive_format.h"
#include "units/errors.h"
#include "units/record_positions.h"
#include "units/search_index_format.h"

namespace ebook {

namespace fs = std::filesystem;

namespace {

std::optional<Bytes> ReadBookFile(const BookFile& file, Diagnostics& diagnostics) {
  Bytes bytes;
  if (const int error = ReadWholeFileError(file.disk_path, bytes); error != 0) {
    diagnostics.error(file.disk_path, "cannot read the file: " + FileErrorText(error));
    return std::nullopt;
  }
  return bytes;
}

// A picture the viewer loads as a bitmap; nullopt (and an error) when it is not one.
std::optional<Bytes> ReadBmp(const std::optional<BookFile>& file, Diagnostics& diagnostics) {
  if (!file) return std::nullopt;
  std::optional<Bytes> bytes = ReadBookFile(*file, diagnostics);
  if (!bytes) return std::nullopt;
  if (const auto problem = BmpProblem(*bytes)) {
    diagnostics.error(file->disk_path, *problem);
    return std::nullopt;
  }
  return bytes;
}

// The largest screen a logo or splash is drawn on (8K); a picture far larger only costs the reader
// the decoding down to it.
constexpr BitmapSize kLargestScreen{7680, 4320};
// A widget takes sizes up to this; the viewer clamps the button sizes to it.
constexpr int32_t kLargestWidgetExtent = 16777215;

void WarnIfFarLarger(const std::optional<BookFile>& file, const Bytes& picture, BitmapSize drawn,
                     Diagnostics& diagnostics) {
  if (const auto warning = BmpSizeWarning(picture, drawn)) {
    diagnostics.warning(file->disk_path, *warning);
  }
}

BitmapSize ButtonSize(const std::optional<Bytes>& settings_text) {
  DevoSettingsValues values;
  if (settings_text) values = ReadDevoSettings(SettingsText(*settings_text));
  const auto extent = [](int32_t pixels) {
    return static_cast<uint32_t>(std::clamp(pixels, int32_t{1}, kLargestWidgetExtent));
  };
  return {extent(values.buttonwidth), extent(values.buttonheight)};
}

// The line of the first character that is not blank; 1 for a text of blanks only.
int FirstTextLine(std::string_view text) {
  int line = 1;
  for (const char c : text) {
    if (!IsBlankOrControl(c)) return line;
    if (c == '\n') ++line;
  }
  return 1;
}

std::optional<Bytes> ReadSplashSeconds(const BookFile& file, Diagnostics& diagnostics) {
  const std::optional<Bytes> text = ReadBookFile(file, diagnostics);
  if (!text) return std::nullopt;
  try {
    return SplashSecondsRecord(*text);
  } catch (const EConvertError& error) {
    diagnostics.error(file.disk_path, FirstTextLine(*text), error.what());
    return std::nullopt;
  }
}

}  // namespace

BookPlan PlanBook(const std::string& folder, Diagnostics& diagnostics) {
  BookPlan plan;
  plan.folder = ScanBookFolder(folder, diagnostics);
  const BookFolder& book = plan.folder;
  std::vector<PlannedRecord>& records = plan.records;
  const auto add = [&records](std::string_view name, Bytes content) {
    const uint64_t size = content.size();
    records.push_back({Bytes(name), std::move(content), std::nullopt, size});
  };

  for (const PageFile& page : book.pages) plan.page_names.insert(page.record_name);
  if (fs::is_directory(folder)) CheckBookHasPages(book, diagnostics);

  BitmapSize button_size{};
  if (book.settings) {
    if (std::optional<Bytes> text = ReadBookFile(*book.settings, diagnostics)) {
      CheckSettings(book, *text, plan.page_names, diagnostics, plan.anchors);
      button_size = ButtonSize(text);
      add(kSettingsRecord, std::move(*text));  // byte for byte as written
    }
  } else {
    button_size = ButtonSize(std::nullopt);
  }
  if (book.outline) {
    if (const std::optional<Bytes> text = ReadBookFile(*book.outline, diagnostics)) {
      const std::vector<OutlineEntry> entries =
          ParseTocOutline(*text, book.outline->disk_path, diagnostics);
      CheckOutlinePages(*book.outline, entries, plan.page_names, diagnostics, plan.anchors);
      add(kTocRecord, WriteTocStream(OutlineToTocTree(entries)));
    }
  }

  if (std::optional<Bytes> picture = ReadBmp(book.splash_picture, diagnostics)) {
    WarnIfFarLarger(book.splash_picture, *picture, kLargestScreen, diagnostics);
    add(kSplashPictureRecord, std::move(*picture));
  }
  if (book.splash_seconds) {
    if (std::optional<Bytes> seconds = ReadSplashSeconds(*book.splash_seconds, diagnostics)) {
      add(kSplashSecondsRecord, std::move(*seconds));
    }
    if (!book.splash_picture) {
      diagnostics.warning(book.splash_seconds->disk_path,
                          "there is no splash/picture.bmp, so the splash shows nothing");
    }
  } else if (book.splash_picture) {
    diagnostics.warning(book.splash_picture->disk_path,
                        "there is no splash/seconds.txt, so the viewer shows no splash");
  }
  if (std::optional<Bytes> logo = ReadBmp(book.logo, diagnostics)) {
    WarnIfFarLarger(book.logo, *logo, kLargestScreen, diagnostics);
    add(kLogoRecord, std::move(*logo));
  }
  for (size_t i = 0; i < book.buttons.size(); ++i) {
    if (std::optional<Bytes> picture = ReadBmp(book.buttons[i], diagnostics)) {
      WarnIfFarLarger(book.buttons[i], *picture, button_size, diagnostics);
      add("B" + std::to_string(i + 1) + ".KUVE", std::move(*picture));
    }
  }

  // Before all others, so that a start finds it among the first bytes it reads and need not search
  // the whole book for an internal record the book does not have.
  Bytes internal_names = Bytes(kRecordPositionsRecord) + '\n';
  for (const PlannedRecord& record : records) internal_names += record.name + '\n';
  // Planned after the pages below.
  internal_names += Bytes(kSearchIndexRecord) + '\n';
  const uint64_t list_size = internal_names.size();
  records.insert(records.begin(), {Bytes(kInternalRecordsRecord), std::move(internal_names),
                                   std::nullopt, list_size});

  for (size_t i = 0; i < book.pages.size(); ++i) {
    std::error_code error;
    // A file that cannot be sized is read all the same, and its error reported then.
    const uintmax_t size = fs::file_size(book.pages[i].file.disk_path, error);
    records.push_back({book.pages[i].record_name, {}, i, error ? 0 : uint64_t{size}});
  }
  // Last, so that it can be made of the pages as written; listed by the positions like the rest.
  PlannedRecord search_index{Bytes(kSearchIndexRecord), {}, std::nullopt, 0};
  search_index.written_after_streaming = true;
  records.push_back(std::move(search_index));
  PlanRecordPositions(records);
  return plan;
}

}  // namespace ebook
