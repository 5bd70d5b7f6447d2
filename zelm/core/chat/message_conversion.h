#pragma once

#include "zelm/core/chat/chat_completion_message.h"
#include "zelm/core/chat/chat_message.h"

namespace zelm::chat {

// The internal message of a request message: role by name, content, name,
// tool calls, tool call id and function call moved over unchanged; an audio
// part's AudioContent becomes AudioData with its format present; the
// message's own audio is dropped and thinking stays absent. Cannot fail.
ChatMessage dadeze_message_to_chat_message(ChatCompletionMessage message);

}  // namespace zelm::chat
