// The splash seconds are stored as the bare number the viewer's conversion accepts.
#include "ebook-build/splash_seconds.h"

#include <gtest/gtest.h>

#include "units/errors.h"

namespace ebook {
namespace {

TEST(SplashSeconds, AreStoredAsBareDigits) {
  const std::pair<const char*, const char*> cases[] = {
      {"2", "2"},   {"0", "0"},  {" 3\r\n", "3"},        {"+4", "4"},
      {"007", "7"}, {"-0", "0"}, {"4294967", "4294967"},
  };
  for (const auto& [text, stored] : cases) EXPECT_EQ(SplashSecondsRecord(text), stored) << text;
}

TEST(SplashSeconds, RefuseWhatIsNoWholeNumberOfSeconds) {
  const std::pair<const char*, const char*> cases[] = {
      {"two", "'two' is not a valid integer value"},
      {"1.5\n", "'1.5' is not a valid integer value"},
      {"2 3", "'2 3' is not a valid integer value"},
      {"$10", "'$10' is not a valid integer value"},
      {"", "'' is not a valid integer value"},
      {"1234567890123456789012", "'1234567890123456789012' is not a valid integer value"},
      {"-3", "the splash seconds -3 are negative"},
      // The viewer counts milliseconds in 32 bits.
      {"4294968", "the splash seconds 4294968 are more than 4294967"},
  };
  for (const auto& [text, message] : cases) {
    try {
      SplashSecondsRecord(text);
      ADD_FAILURE() << "accepted " << text;
    } catch (const EConvertError& error) {
      EXPECT_STREQ(error.what(), message);
    }
  }
}

}  // namespace
}  // namespace ebook
