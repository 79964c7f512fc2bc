#include "viewer/rules/result_captions.h"

#include <gtest/gtest.h>

namespace ebook {
namespace {

using Note = ResultCaptions::Note;

TEST(ResultCaptions, FolderOfAPage) {
  EXPECT_EQ(PageFolderOf("STD/VEC/STRUCT.VEC.HTML"), "STD/VEC/");
  EXPECT_EQ(PageFolderOf("GENINDEX.HTML"), "/");
  EXPECT_EQ(PageFolderOf("A/"), "A/");
}

// Results as they come, with the notes each one changes.
TEST(ResultCaptions, SharedCaptionsGetTheirFolders) {
  ResultCaptions captions;
  EXPECT_EQ(captions.Add(u"Vec", "STD/VEC/STRUCT.VEC.HTML"), std::vector<Note>{});
  EXPECT_EQ(captions.Add(u"Index", "GENINDEX.HTML"), std::vector<Note>{});
  // The second of a caption notes both.
  EXPECT_EQ(captions.Add(u"Vec", "ALLOC/VEC/STRUCT.VEC.HTML"),
            (std::vector<Note>{{0, "STD/VEC/"}, {2, "ALLOC/VEC/"}}));
  // Captions differ by case: no note.
  EXPECT_EQ(captions.Add(u"vec", "CORE/VEC.HTML"), std::vector<Note>{});
  // A third one in a folder of its own notes itself only.
  EXPECT_EQ(captions.Add(u"Vec", "CORE/VEC/STRUCT.VEC.HTML"),
            (std::vector<Note>{{4, "CORE/VEC/"}}));
  // One whose folder is taken: both of that folder show their whole names.
  EXPECT_EQ(captions.Add(u"Vec", "STD/VEC/OTHER.HTML"),
            (std::vector<Note>{{0, "STD/VEC/STRUCT.VEC.HTML"}, {5, "STD/VEC/OTHER.HTML"}}));
  EXPECT_EQ(captions.Add(u"Vec", "STD/VEC/THIRD.HTML"),
            (std::vector<Note>{{6, "STD/VEC/THIRD.HTML"}}));
  EXPECT_EQ(captions.Add(u"Index", "LIB/INDEX.HTML"), (std::vector<Note>{{1, "/"}, {7, "LIB/"}}));
}

}  // namespace
}  // namespace ebook
