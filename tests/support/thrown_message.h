#pragma once
// The message of an expected exception, for tests where its text matters as much as its type.

#include <exception>
#include <string>

namespace ebook::testing_support {

// What the `Error` that `action` throws says. When nothing or something else is thrown, a text
// that says so, which then fails the comparison with the expected message and shows up in it.
template <class Error, class Action>
std::string ThrownMessage(Action&& action) {
  try {
    action();
  } catch (const Error& error) {
    return error.what();
  } catch (const std::exception& other) {
    return std::string("(another exception: ") + other.what() + ")";
  }
  return "(no exception)";
}

}  // namespace ebook::testing_support
