#pragma once
// The viewer tells the builder where its Qt keeps plugins, the web engine's helper process, its
// resources and translations, so that a portable book carries those of the Qt the viewer runs on.

namespace ebook {

// Set to 1, the viewer prints `plugins=`, `libexec=`, `data=`, `translations=` and `mime=` lines
// with those places on stdout and ends before it starts anything (no display needed).
inline constexpr const char* kQtPathsVariable = "EBOOK_QT_PATHS";
inline constexpr const char* kQtPathsPlugins = "plugins";
inline constexpr const char* kQtPathsLibexec = "libexec";
inline constexpr const char* kQtPathsData = "data";
inline constexpr const char* kQtPathsTranslations = "translations";
// The desktop's MIME database (mime/mime.cache), by which pages get their types; may be empty.
inline constexpr const char* kQtPathsMimeCache = "mime";

}  // namespace ebook
