#pragma once
// Every test gets its own TMPDIR below a folder of its own, so nothing lands in the machine's
// shared temporary folder, and the program image is let go after the test.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "units/exe_image.h"

namespace ebook {

class PrivateTempFolderTest : public testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() /
            ("ebook-test-" + std::to_string(::getpid()) + "-" +
             testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(temp());
    old_tmpdir_ = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
    setenv("TMPDIR", temp().c_str(), 1);
  }
  void TearDown() override {
    if (old_tmpdir_.empty()) {
      unsetenv("TMPDIR");
    } else {
      setenv("TMPDIR", old_tmpdir_.c_str(), 1);
    }
    ExeImage() = ArchiveImage();
    std::filesystem::remove_all(root_);
  }
  std::filesystem::path temp() const { return root_ / "tmp"; }

  std::filesystem::path root_;

 private:
  std::string old_tmpdir_;
};

}  // namespace ebook
