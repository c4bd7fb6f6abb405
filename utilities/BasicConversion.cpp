#include "utilities/BasicConversion.h"

#include <cstdio>

#include "utilities/SafeStringPrintf.h"

namespace OXInstallManagerConversion {
namespace {

constexpr unsigned long kFormatBuffer = 24;

// Every decimal and hexadecimal form goes through the bounded formatter; a
// cut result is kept as it is.
template <typename T>
void Format(const char* format, T value, std::string& text) {
  char buffer[kFormatBuffer] = {};
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  StringCbPrintfA(buffer, kFormatBuffer, format, value);
#pragma GCC diagnostic pop
  text = buffer;
}

}  // namespace

void BasicConversion::fromString(bool& value, const std::string& text) {
  value = !text.empty() && text[0] != '0';
}
void BasicConversion::fromString(char& value, const std::string& text) { value = text.c_str()[0]; }
void BasicConversion::fromString(unsigned char& value, const std::string& text) {
  value = static_cast<unsigned char>(text.c_str()[0]);
}
void BasicConversion::fromString(short& value, const std::string& text) {
  std::sscanf(text.c_str(), "%hd", &value);
}
void BasicConversion::fromString(unsigned short& value, const std::string& text) {
  std::sscanf(text.c_str(), "%hu", &value);
}
void BasicConversion::fromString(int& value, const std::string& text) {
  std::sscanf(text.c_str(), "%d", &value);
}
void BasicConversion::fromString(unsigned int& value, const std::string& text) {
  std::sscanf(text.c_str(), "%u", &value);
}
void BasicConversion::fromString(long& value, const std::string& text) {
  std::sscanf(text.c_str(), "%ld", &value);
}
void BasicConversion::fromString(unsigned long& value, const std::string& text) {
  std::sscanf(text.c_str(), "%lu", &value);
}
void BasicConversion::fromString(long long& value, const std::string& text) {
  std::sscanf(text.c_str(), "%lld", &value);
}
void BasicConversion::fromString(unsigned long long& value, const std::string& text) {
  std::sscanf(text.c_str(), "%llu", &value);
}
void BasicConversion::fromString(float& value, const std::string& text) {
  std::sscanf(text.c_str(), "%f", &value);
}
void BasicConversion::fromString(double& value, const std::string& text) {
  std::sscanf(text.c_str(), "%lf", &value);
}

void BasicConversion::fromHexString(unsigned short& value, const std::string& text) {
  std::sscanf(text.c_str(), "%hx", &value);
}
void BasicConversion::fromHexString(unsigned int& value, const std::string& text) {
  std::sscanf(text.c_str(), "%x", &value);
}
void BasicConversion::fromHexString(unsigned long& value, const std::string& text) {
  std::sscanf(text.c_str(), "%lx", &value);
}
void BasicConversion::fromHexString(long long& value, const std::string& text) {
  unsigned long long parsed = 0;
  if (std::sscanf(text.c_str(), "%llx", &parsed) == 1) value = static_cast<long long>(parsed);
}
void BasicConversion::fromHexString(unsigned long long& value, const std::string& text) {
  std::sscanf(text.c_str(), "%llx", &value);
}

void BasicConversion::toString(bool value, std::string& text) { text = value ? "1" : "0"; }
void BasicConversion::toString(char value, std::string& text) { Format("%c", value, text); }
void BasicConversion::toString(unsigned char value, std::string& text) {
  Format("%c", value, text);
}
void BasicConversion::toString(short value, std::string& text) { Format("%hd", value, text); }
void BasicConversion::toString(unsigned short value, std::string& text) {
  Format("%hu", value, text);
}
void BasicConversion::toString(int value, std::string& text) { Format("%d", value, text); }
void BasicConversion::toString(unsigned int value, std::string& text) { Format("%u", value, text); }
void BasicConversion::toString(long value, std::string& text) { Format("%ld", value, text); }
void BasicConversion::toString(unsigned long value, std::string& text) {
  Format("%lu", value, text);
}
void BasicConversion::toString(long long value, std::string& text) { Format("%lld", value, text); }
void BasicConversion::toString(unsigned long long value, std::string& text) {
  Format("%llu", value, text);
}
void BasicConversion::toString(float value, std::string& text) {
  Format("%f", static_cast<double>(value), text);
}
void BasicConversion::toString(double value, std::string& text) { Format("%f", value, text); }

void BasicConversion::toHexString(unsigned short value, std::string& text) {
  Format("0x%hx", value, text);
}
void BasicConversion::toHexString(unsigned int value, std::string& text) {
  Format("0x%x", value, text);
}
void BasicConversion::toHexString(unsigned long value, std::string& text) {
  Format("0x%lx", value, text);
}
void BasicConversion::toHexString(long long value, std::string& text) {
  Format("0x%llx", static_cast<unsigned long long>(value), text);
}
void BasicConversion::toHexString(unsigned long long value, std::string& text) {
  Format("0x%llx", value, text);
}

}  // namespace OXInstallManagerConversion
