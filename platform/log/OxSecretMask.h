// Keeping secrets out of the logs.
//
// Whole messages reach a log only through MaskSecretsInXml; single values that
// a caller puts into a log line go through MaskSecret.
#pragma once

#include <string>

#include "platform/sys/OxExport.h"

namespace oxlog {

// The fixed text that stands for a secret in a log: "********". The length of
// the secret is not revealed; an empty value stays empty (nothing to hide, and
// "no password given" is worth seeing).
OX_API std::string MaskSecret(const std::string& value);

// True for a field, attribute or option name that holds a secret: the name
// contains "password", "passwd", "pwd", "secret", "passphrase", "token" or
// "credential", or is "authCode" or "key" (all case-insensitive). Every
// masking in the logged XML asks this one list.
OX_API bool IsSecretName(const std::string& name);

// Parses xml and replaces the value of every secret attribute and the text of
// every secret element (whatever it holds, nested elements included) by
// MaskSecret. A field written in the form <f name="password">text</f>,
// <f name="password" value="text"/> or <f n="password" v="text"/> is masked
// the same way. Returns false,
// with masked emptied, when xml cannot be parsed: such a text is never logged.
OX_API bool MaskSecretsInXml(const std::string& xml, std::string& masked);

}  // namespace oxlog
