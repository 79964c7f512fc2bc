#pragma once
// The licence texts a portable book's runtime carries: the copyright file of every package that
// owns one of its files, as share/licenses/<package>/copyright, and the project's own. Read by the
// builder's listing and by the viewer's About box.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ebook {

// The runtime's folder of licence texts, and the file name in each package's folder.
inline constexpr char kLicencesFolder[] = "share/licenses";
inline constexpr char kLicenceFileName[] = "copyright";
// The package name the project's own licence is carried under.
inline constexpr char kProjectPackage[] = "ebook";

// The licences a copyright file names. In the machine-readable form (its first field a
// "Format:" line) every License field's short names, each once, in their order, a licence
// expression cut at "or", "and" and commas ("LGPL-3, GPL-2, Apache-2.0"); "see copyright" for a
// file in free form, or one whose fields name no licence.
std::string LicenceNames(std::string_view copyright);

// "<package>" for a runtime file name "share/licenses/<package>/copyright"; nullopt otherwise.
std::optional<std::string> LicencePackageOf(std::string_view runtime_name);

// The runtime file name of a package's copyright file.
std::string LicenceFileNameOf(const std::string& package);

// The project's licence as its LICENSE file holds it (MIT).
std::string_view ProjectLicenceText();

// The project's licence as a machine-readable copyright file, as the runtime carries it.
std::string ProjectCopyrightFile();

// What the About box's "Licences" shows for the viewer in `program_folder`: in an unpacked
// runtime (its share/licenses beside the viewer), a line per package with its licence names, then
// each copyright file in full; elsewhere the project's licence and a line saying that the
// libraries are the system's own. A copyright file that cannot be read is named as such.
std::string LicencesReport(const std::string& program_folder);

}  // namespace ebook
