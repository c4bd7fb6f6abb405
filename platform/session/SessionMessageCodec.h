// Messages as session payloads: the XML of the message base.
#pragma once

#include <cstdint>
#include <string>

class CNMessageBase;

namespace oxnet {

// The XML of a message; false when it cannot be rendered.
bool EncodeMessage(CNMessageBase* message, std::string* xml);
// A new message of class (namespace, class) read from xml; null when the
// class is unknown or the text is not a message of it. The caller frees it.
CNMessageBase* DecodeMessage(int namespaceNumber, int classNumber, const std::string& xml);
void DestroyMessage(CNMessageBase* message);

// The class of the answer to a request of the given class key: an install
// request (0x085FA552) is answered by a ClientSetup (8, 8), a SIM query
// (0x0880EFA5) by a SimLicenseResponse (8, 68). False for other keys.
bool AnswerClassOf(uint64_t requestClassKey, int* namespaceNumber, int* classNumber);

}  // namespace oxnet
