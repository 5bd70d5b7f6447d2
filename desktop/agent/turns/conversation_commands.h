#pragma once
// The thread and turn commands on the command bridge, one call per command.

#include <memory>

#include "desktop/agent/turns/conversation_service.h"
#include "desktop/bridge/command_registry.h"

namespace zazava::agent {

// `service` lives as long as the registry serves.
void register_conversation_commands(bridge::CommandRegistry& registry,
                                    std::shared_ptr<ConversationService> service);

}  // namespace zazava::agent
