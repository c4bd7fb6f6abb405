// Text holders of the message library. `pstring` carries an encrypted
// password exactly as it was received; nothing here deciphers it.
#pragma once

#include <string>

#include "platform/sys/OxExport.h"

class OX_API bstring {
 public:
  bstring() = default;
  explicit bstring(std::string text) : text_(std::move(text)) {}
  virtual ~bstring();

  bool empty() const { return text_.empty(); }
  std::string& str() { return text_; }
  const std::string& str() const { return text_; }
  const char* c_str() const { return text_.c_str(); }

 private:
  std::string text_;
};

class OX_API pstring : public bstring {
 public:
  pstring() = default;
  explicit pstring(std::string text) : bstring(std::move(text)) {}
  pstring(const pstring&) = default;
  pstring& operator=(const pstring&) = default;
  ~pstring() override;
};
