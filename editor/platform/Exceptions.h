#pragma once

#include <exception>

#include "platform/AnsiString.h"

// The one hierarchy in which failures travel. Each carries the exact text the
// user is shown (code-page bytes), like the class library's Exception.Message.
class Exception : public std::exception {
 public:
  explicit Exception(AnsiString message) : message_(std::move(message)) {}
  const AnsiString& Message() const noexcept { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  AnsiString message_;
};

// "Cannot create file "%s". %s"
class EFCreateError : public Exception {
 public:
  using Exception::Exception;
};

// "Cannot open file "%s". %s"
class EFOpenError : public Exception {
 public:
  using Exception::Exception;
};

// "Unable to write to %s"
class EIniFileException : public Exception {
 public:
  using Exception::Exception;
};

// "Stream read error": fewer bytes than asked for.
class EReadError : public Exception {
 public:
  using Exception::Exception;
};

// "Stream write error": not all bytes could be written.
class EWriteError : public Exception {
 public:
  using Exception::Exception;
};

// Any other failure of a file or folder operation.
class EInOutError : public Exception {
 public:
  using Exception::Exception;
};
