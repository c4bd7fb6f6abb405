// Function labels under which the install-client object logs.
#pragma once

namespace oxinstallclient {

constexpr const char kInitializeXmlLabel[] = "bool OXInstallClient::InitializeXML()";
constexpr const char kRetrieveLabel[] =
    "bool OXInstallClient::RetrieveClientConfigFromLocalRegistry(const char*, bool)";
constexpr const char kPasswordLabel[] =
    "bool OXInstallClient::GetClientPasswordFromRegistry(std::string&)";

}  // namespace oxinstallclient
