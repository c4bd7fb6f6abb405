/*
 * Expands the App field tables of the header into run-time tables, member definitions and a
 * registration function for each class. The registration functions run by themselves when the
 * library loads.
 */
#include "message/messages/AppMessages.h"

#include "message/messages/MessageClassDefinition.h"

// The tables keep one entry a line, whatever their length.
// clang-format off
namespace App {

// The first argument is used only as text, for names such as "App_OSDisplayInfo", so the enclosing
// namespace must match it.
OX_DEFINE_MESSAGE_CLASS(App, OSDisplayInfo, OX_FIELDS_App_OSDisplayInfo)
OX_DEFINE_MESSAGE_CLASS(App, OperatingSystem, OX_FIELDS_App_OperatingSystem)
OX_DEFINE_MESSAGE_CLASS(App, FilePath, OX_FIELDS_App_FilePath)
OX_DEFINE_MESSAGE_CLASS(App, VersionInfo, OX_FIELDS_App_VersionInfo)
OX_DEFINE_MESSAGE_CLASS(App, Client, OX_FIELDS_App_Client)
OX_DEFINE_MESSAGE_CLASS(App, ClientProps, OX_FIELDS_App_ClientProps)
OX_DEFINE_MESSAGE_CLASS(App, ClientInfo, OX_FIELDS_App_ClientInfo)
OX_DEFINE_MESSAGE_CLASS(App, JvmSettings, OX_FIELDS_App_JvmSettings)
OX_DEFINE_MESSAGE_CLASS(App, ActivateClientResp, OX_FIELDS_App_ActivateClientResp)
OX_DEFINE_MESSAGE_CLASS(App, AssociatedPlanInfo, OX_FIELDS_App_AssociatedPlanInfo)
OX_DEFINE_MESSAGE_CLASS(App, GenericResp, OX_FIELDS_App_GenericResp)

}  // namespace App
// clang-format on
