// Text <-> number conversions for the product's other programs.
//
// fromString/fromHexString parse with sscanf: leading white space is skipped,
// a leading number is taken and the rest ignored, and a text that does not
// start with a number leaves value as it was. bool is true when the text is
// not empty and does not start with '0'; char types take the first character.
// toString/toHexString replace text; decimal forms longer than 23 characters
// (large floating-point values) are cut to their first 23.
#pragma once

#include <string>

#include "platform/sys/OxExport.h"

namespace OXInstallManagerConversion {

class OX_API BasicConversion {
 public:
  static void fromString(bool& value, const std::string& text);
  static void fromString(char& value, const std::string& text);
  static void fromString(unsigned char& value, const std::string& text);
  static void fromString(short& value, const std::string& text);
  static void fromString(unsigned short& value, const std::string& text);
  static void fromString(int& value, const std::string& text);
  static void fromString(unsigned int& value, const std::string& text);
  static void fromString(long& value, const std::string& text);
  static void fromString(unsigned long& value, const std::string& text);
  static void fromString(long long& value, const std::string& text);
  static void fromString(unsigned long long& value, const std::string& text);
  static void fromString(float& value, const std::string& text);
  static void fromString(double& value, const std::string& text);

  // Optional 0x or 0X prefix.
  static void fromHexString(unsigned short& value, const std::string& text);
  static void fromHexString(unsigned int& value, const std::string& text);
  static void fromHexString(unsigned long& value, const std::string& text);
  static void fromHexString(long long& value, const std::string& text);
  static void fromHexString(unsigned long long& value, const std::string& text);

  static void toString(bool value, std::string& text);
  static void toString(char value, std::string& text);
  static void toString(unsigned char value, std::string& text);
  static void toString(short value, std::string& text);
  static void toString(unsigned short value, std::string& text);
  static void toString(int value, std::string& text);
  static void toString(unsigned int value, std::string& text);
  static void toString(long value, std::string& text);
  static void toString(unsigned long value, std::string& text);
  static void toString(long long value, std::string& text);
  static void toString(unsigned long long value, std::string& text);
  static void toString(float value, std::string& text);
  static void toString(double value, std::string& text);

  // "0x" and lower-case digits without leading zeros.
  static void toHexString(unsigned short value, std::string& text);
  static void toHexString(unsigned int value, std::string& text);
  static void toHexString(unsigned long value, std::string& text);
  static void toHexString(long long value, std::string& text);
  static void toHexString(unsigned long long value, std::string& text);
};

}  // namespace OXInstallManagerConversion
