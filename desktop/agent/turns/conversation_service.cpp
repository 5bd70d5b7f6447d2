#include "desktop/agent/turns/conversation_service.h"

namespace zazava::agent {

ConversationService::ConversationService(ThreadAppState threads, TurnStores stores,
                                         AgentEventPipeline& events,
                                         std::shared_ptr<ActiveTurnSet> active_turns,
                                         boost::asio::any_io_executor executor)
    : threads_(threads),
      active_turns_(std::move(active_turns)),
      command_locks_(std::move(executor)),
      turns_{threads_,
             stores.model_instructions,
             stores.model_instructions_error,
             *active_turns_,
             command_locks_,
             capacity_retry_,
             thread_windows_,
             events,
             mobile_message_index_lock_,
             {}} {}

}  // namespace zazava::agent
