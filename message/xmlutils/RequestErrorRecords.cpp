// The answer's error records: SimError of the request and the first client's
// clientError.
#include "message/xmlutils/FieldPath.h"
#include "message/xmlutils/RequestReaders.h"

namespace XmlUtils {

using namespace path;
using OXInstallManager::ClientsComposition;
using OXInstallManager::SIMError;

namespace {

SIMError* RequestError(ClientSetup& message) {
  return Reach<SIMError>(&message, {ClientSetup::SimError});
}

SIMError* FirstClientError(ClientSetup& message) {
  return Reach<SIMError>(&message, {FirstOf<ClientsComposition>(ClientSetup::clientComposition),
                                    ClientsComposition::clientError});
}

bool HasCode(const SIMError* record) {
  return record != nullptr && oxmsg::IsSet(*record, SIMError::ErrorCode);
}

}  // namespace

int GetResponseErrorCode(ClientSetup* message) {
  if (message == nullptr) return -1;
  SIMError* record = RequestError(*message);
  if (!HasCode(record)) record = FirstClientError(*message);
  if (!HasCode(record)) return -1;
  return Low32(oxmsg::GetInt(*record, SIMError::ErrorCode));
}

int GetResponseInfo(ClientSetup* message, unsigned long& code, std::string& text) {
  if (message == nullptr) return -1;
  // A present SimError is the answer's record even without a code.
  SIMError* record = RequestError(*message);
  if (record == nullptr) record = FirstClientError(*message);
  if (!HasCode(record)) return -1;
  code = Whole64(oxmsg::GetInt(*record, SIMError::ErrorCode));
  text = TextOr(record, {SIMError::ErrorString}, std::string());
  return 0;
}

namespace {

// Zeroes the code of the record that `field` names on `holder`, when the
// record is there and has a code. The record is taken for writing, as every
// object that is written into is.
void ZeroCode(CNMessageBase* holder, const FieldRef& field) {
  if (holder == nullptr || !oxmsg::IsSet(*holder, field)) return;
  SIMError& record = oxmsg::Object<SIMError>(*holder, field, true);
  if (HasCode(&record)) oxmsg::SetInt(record, SIMError::ErrorCode, 0);
}

}  // namespace

int ClearSIMError(ClientSetup* message) {
  if (message == nullptr) return -1;
  ZeroCode(message, ClientSetup::SimError);
  ZeroCode(Reach(message, {FirstOf<ClientsComposition>(ClientSetup::clientComposition)}),
           ClientsComposition::clientError);
  return 0;
}

}  // namespace XmlUtils
