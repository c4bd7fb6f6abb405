// The result object of the utility library and of the session protocol.
//
// A 32-bit signed code plus an optional text. The text lives in a private
// part that copies share, so passing errors around by value is cheap. A code
// below zero is an error; zero and positive codes are not.
//
// Immutable once built; copies may be used from several threads.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/sys/OxExport.h"

class OX_API CRyError {
 public:
  // Code 0, no text: success.
  CRyError() : code(0) {}
  // An error (or status) with the given code. A null or empty text gives a
  // generated one ("error -5 (0xFFFFFFFB)"), so AsString never shows nothing
  // for a failure.
  explicit CRyError(int32_t errorCode, const char* text = nullptr);
  CRyError(int32_t errorCode, const std::string& text);

  static CRyError Success() { return CRyError(); }

  // Copies share the private part.
  CRyError(const CRyError&) = default;
  CRyError& operator=(const CRyError&) = default;

  bool IsError() const { return code < 0; }
  // The code widened to 64 bits with its sign.
  int64_t GetErrorCode() const { return static_cast<int64_t>(code); }

  // The error's text; "" for a default-constructed success. Valid while this
  // object (or a copy sharing its text) lives.
  const char* AsString() const;

 private:
  struct Private;
  int32_t code;
  std::shared_ptr<const Private> priv;
};
