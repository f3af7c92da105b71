#pragma once

#include <stdexcept>
#include <string>

// The unpacker's general failure; every more particular error derives from it.
class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
  std::string Message() const { return what(); }
};

// A failed file operation; Kind() names it in the report of an error that
// nobody handled.
class EInOutError : public Exception {
 public:
  EInOutError(const std::string& message, int errorCode) : Exception(message), ErrorCode(errorCode) {}
  static const char* Kind() { return "EInOutError"; }
  int ErrorCode;
};
