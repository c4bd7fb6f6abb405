/*
 * Converts message objects to the XML that a frame carries and back, and names the class to expect
 * in reply to a request key.
 */
#include "platform/session/SessionMessageCodec.h"

#include "platform/message/CNMessageBase.h"
#include "platform/session/SessionFrame.h"

namespace oxnet {

bool EncodeMessage(CNMessageBase* message, std::string* xml) {
  if (message == nullptr) return false;
  // A serialize result of 0 counts as success; text over 16 MiB is refused because one frame
  // cannot carry it, though xml is already filled by then.
  return message->serialize(*xml, false) == 0 && xml->size() <= kMaxFramePayload;
}

CNMessageBase* DecodeMessage(int namespaceNumber, int classNumber, const std::string& xml) {
  if (CNMessageBase::Initialize() != 0) return nullptr;
  if (CNMessageBase::FindClass(namespaceNumber, classNumber) == nullptr) return nullptr;
  CNMessageBase* message = CNMessageBase::Create(namespaceNumber, classNumber);
  if (message == nullptr) return nullptr;
  // Text that parses but leaves the object with other class numbers is refused too; the object is
  // deleted here because the caller receives only null.
  if (message->unserialize(xml.data(), xml.size()) != 0 ||
      message->namespaceNumber() != namespaceNumber || message->classNumber() != classNumber) {
    delete message;
    return nullptr;
  }
  return message;
}

void DestroyMessage(CNMessageBase* message) { delete message; }

bool AnswerClassOf(uint64_t requestClassKey, int* namespaceNumber, int* classNumber) {
  switch (requestClassKey) {
    case kMsgClientSetup:
      *namespaceNumber = 8;
      *classNumber = 8;
      return true;
    case kMsgSimLicenseRequest:
      *namespaceNumber = 8;
      *classNumber = 68;
      return true;
    default:
      return false;
  }
}

}  // namespace oxnet
