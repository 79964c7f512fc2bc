#include <gtest/gtest.h>
#include "units/archive_image.h"
TEST(Smoke, Builds) { ebook::ArchiveImage image; EXPECT_TRUE(image.empty()); }
