#pragma once
// The record layout of the archive appended to a book's executable:
//   "#1!#" name 0xB6 <one zlib stream> "!2!#" name
// No header, count, index or trailer; names are stored in upper case and never hold 0xB6.

#include <string_view>

namespace ebook {

inline constexpr std::string_view kRecordStartMarker{"#1!#"};
inline constexpr std::string_view kRecordEndMarker{"!2!#"};
inline constexpr char kNameTerminator = '\xB6';

// The records the viewer asks for by name.
inline constexpr std::string_view kSettingsRecord{"XSE1.KUVE"};
inline constexpr std::string_view kTocRecord{"XTOC.KUVE"};
inline constexpr std::string_view kLogoRecord{"LOGO.KUVE"};
inline constexpr std::string_view kSplashPictureRecord{"XSE0.KUVE"};
inline constexpr std::string_view kSplashSecondsRecord{"XSEI.KUVE"};
inline constexpr std::string_view kInternalExtension{".KUVE"};
// Written first by the builder: the names of the other ".KUVE" records the book holds, one a line.
// A start that finds it at the front knows an internal record it does not list is absent, without
// searching the whole book. Books without it are searched as before.
inline constexpr std::string_view kInternalRecordsRecord{"XLST.KUVE"};

}  // namespace ebook
