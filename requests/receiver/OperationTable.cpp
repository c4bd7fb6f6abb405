#include "requests/receiver/OperationTable.h"

#include <array>
#include <atomic>

#include "cluster/COXInstallClientConfigureClusterGroup.h"
#include "message/messages/MessageValueSets.h"

namespace oxdispatch {
namespace {

using namespace OXInstallManager;
using Call = OperationCall;
using Table = std::array<OperationEntry, kOperationCount>;

// Not served (yet): the invalid-operation path.
constexpr OperationEntry Off() { return OperationEntry{}; }

// A method of the install client; the reply is its message.
constexpr OperationEntry Client(OperationHandler handler) {
  // Both log texts keep the defaults declared in OperationEntry.
  OperationEntry entry;
  entry.handler = handler;
  return entry;
}

// The cluster group configurator; the handler puts the configurator's
// response message into call.reply.
constexpr OperationEntry ConfigureCluster(OperationHandler handler) {
  OperationEntry entry;
  entry.handler = handler;
  entry.failedFormat = "Configure cluster group Operation(=%lld) failed";
  entry.succeededText = "Configure cluster group completed successfully";
  return entry;
}

// The configurator's answer becomes the reply, whatever the outcome.
bool ConfigureClusterGroupOperation(Call& call) {
  COXInstallClientConfigureClusterGroup configurator(call.request);
  const bool configured = configurator.ConfigureClusterGroup(false);
  call.reply.reset(configurator.GetResponseMessage());
  return configured;
}

bool DeconfigureClusterGroupOperation(Call& call) {
  COXInstallClientConfigureClusterGroup configurator(call.request);
  const bool removed = configurator.DeConfigureClusterGroup();
  call.reply.reset(configurator.GetResponseMessage());
  return removed;
}

constexpr OperationEntry DeconfigureCluster(OperationHandler handler) {
  OperationEntry entry;
  entry.handler = handler;
  entry.failedFormat = "DeConfigure cluster group operation %lld failed";
  entry.succeededText = "DeConfigure cluster group operation Completed successfully";
  return entry;
}

// One line per served operation. An operation type without a line keeps the
// empty entry, Off(), and takes the invalid-operation path.
Table BuildTable() {
  Table t{};  // every value not listed: invalid
  // clang-format off
  t[SIM_OP_CLIENT_CONFIG_CHECK]       = Client([](Call& c) { return c.client.DoLocalClientRegistration(c.request); });
  t[SIM_OP_GET_PHYSICAL_CLIENT]       = Client([](Call& c) { return c.client.RetrievePhysicalClientAndPackagesFromLocalRegistry(true, false); });
  t[SIM_OP_GET_ALL_CLIENTS]           = Client([](Call& c) { return c.client.RetrieveAllClientsAndPackagesFromLocalRegistry(); });
  // The same retrieval as SIM_OP_GET_PHYSICAL_CLIENT, with its two flags reversed.
  t[SIM_OP_SYNC_PACKAGES]             = Client([](Call& c) { return c.client.RetrievePhysicalClientAndPackagesFromLocalRegistry(false, true); });
  t[SIM_OP_DOCK_CLIENT]               = Client([](Call& c) { return c.client.DockClient(c.request); });
  t[SIM_OP_CONFIGURE_CLUSTER_GROUP]   = ConfigureCluster(&ConfigureClusterGroupOperation);
  t[SIM_OP_DECONFIGURE_CLUSTER_GROUP] = DeconfigureCluster(&DeconfigureClusterGroupOperation);
  // The flag is read after setClientInfo has run and is copied whatever that returned, so a failed
  // call can ask for a restart too.
  t[SIM_OP_SET_CLIENT_INFO]           = Client([](Call& c) { bool ok = c.client.setClientInfo(c.request); c.restart = c.client.getIsRestartReqFlag(); return ok; });
  t[SIM_OP_GET_TIME_ZONE]             = Client([](Call& c) { return c.client.getClientTimeZoneInfo(); });
  t[SIM_OP_GET_REMOTE_IP_LIST]        = Client([](Call& c) { return c.client.getRemoteIpList(); });
  t[SIM_OP_GET_PREIMAGE_FILE]         = Client([](Call& c) { return c.client.getPreimageModeFile(); });
  // Shares its method with SIM_OP_CLIENT_CONFIG_CHECK, so a change to that method affects both
  // operations.
  t[SIM_OP_LOCAL_REGISTRATION]        = Client([](Call& c) { return c.client.DoLocalClientRegistration(c.request); });
  t[SIM_OP_INSTALL_RESPONSE]          = Client([](Call& c) { return c.client.ProcessClientInstallResponse(c.request, true, false, c.restart); });
  t[SIM_OP_REGISTER_TO_NEW_HV]        = Client([](Call& c) { return c.client.RegisterClientToNewHV(c.request); });
  // clang-format on
  return t;
}

// Zero-initialised: no overrides.
std::atomic<OperationHandler> g_overrides[kOperationCount];

}  // namespace

OperationEntry FindOperation(long long operationType) {
  // Tested on the wide type before the cast, because -1 would become a huge index. 39 is the last
  // value that passes; 40 gets the empty entry.
  if (operationType < 0 || operationType >= kOperationCount) return Off();
  // C++ initialises a function-local static once even when several threads arrive together, and
  // the table is const afterwards.
  static const Table table = BuildTable();
  const size_t index = static_cast<size_t>(operationType);
  // A copy, so an override changes this caller's entry and not the shared table.
  OperationEntry entry = table[index];
  // Loaded once into a local, so the handler tested is the one used even if a test swaps it
  // meanwhile. The entry's log texts stay, and an operation without a table handler becomes
  // served.
  if (OperationHandler handler = g_overrides[index].load()) entry.handler = handler;
  return entry;
}

// Null is returned for a value out of range as well as for no earlier override, so the result
// alone does not tell the two apart.
OperationHandler OverrideOperationForTesting(int operationType, OperationHandler handler) {
  if (operationType < 0 || operationType >= kOperationCount) return nullptr;
  return g_overrides[operationType].exchange(handler);
}

}  // namespace oxdispatch
