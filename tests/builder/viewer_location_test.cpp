// Without --viewer the builder takes the viewer installed relative to itself, else the one beside
// it in a build folder.
#include "ebook-build/viewer_location.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "builder_test_support.h"

namespace ebook {
namespace {

struct Layout {
  const char* what;
  std::vector<std::string> files;  // below the prefix; the builder lies in <prefix>/bin
  std::vector<std::string> folders;
  std::string found;  // below the prefix
};

void PrintTo(const Layout& c, std::ostream* os) {
  *os << c.what;
}

class ViewerLocations : public testing::TestWithParam<Layout> {};

TEST_P(ViewerLocations, FindTheViewerFromTheBuildersOwnPlace) {
  const Layout& c = GetParam();
  testing_support::TempFolder prefix;
  testing_support::WriteFile(prefix / "bin/ebook-build", "builder");
  for (const std::string& file : c.files) testing_support::WriteFile(prefix / file, "viewer");
  for (const std::string& folder : c.folders) std::filesystem::create_directories(prefix / folder);
  EXPECT_EQ(FindViewer(prefix / "bin"), prefix / c.found);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ViewerLocations,
    testing::Values(
        Layout{"installed", {"libexec/ebook/ebook"}, {}, "libexec/ebook/ebook"},
        Layout{"a build folder", {"bin/ebook"}, {}, "bin/ebook"},
        // Another program named ebook may stand beside an installed builder (/usr/local/bin).
        Layout{"installed, with another ebook beside the builder",
               {"libexec/ebook/ebook", "bin/ebook"},
               {},
               "libexec/ebook/ebook"},
        Layout{"a folder where the installed viewer belongs",
               {"bin/ebook"},
               {"libexec/ebook/ebook"},
               "bin/ebook"},
        // The error then names the place beside the builder, as a build folder without a viewer
        // (a build of the layers without Qt) expects.
        Layout{"no viewer at all", {}, {}, "bin/ebook"}));

TEST(ViewerLocations, AreNamedWithoutDotDot) {
  EXPECT_EQ(ViewerPlaces("/usr/bin"),
            (std::vector<std::string>{"/usr/libexec/ebook/ebook", "/usr/bin/ebook"}));
}

}  // namespace
}  // namespace ebook
