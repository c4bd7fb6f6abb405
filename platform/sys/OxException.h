// OxException: the exception that the platform's service layer throws when
// an operation cannot be carried out. It carries one readable message that
// says what failed and why; callers catch it by reference and log it.
#pragma once

#include <exception>
#include <string>
#include <utility>

#include "platform/sys/OxExport.h"

class OX_API OxException : public std::exception {
 public:
  explicit OxException(std::string message) : message_(std::move(message)) {}

  // The stored message text (valid for the life of the exception).
  const char* getMessage() const noexcept { return message_.c_str(); }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};
