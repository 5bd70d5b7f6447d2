#pragma once

// DeepSeek's thinking mode wants the reasoning text of every earlier
// assistant turn that made tool calls. Texts remembered by call id are put
// back; the rest get a placeholder. Other suppliers get no reasoning_content
// at all.

#include <boost/json/array.hpp>
#include <boost/json/value.hpp>

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace zelm::target_route {

using ReasoningReplayMap = std::map<std::string, std::string>;

inline constexpr std::string_view kReasoningPlaceholder = "(reasoning omitted)";

bool message_needs_reasoning(const boost::json::value& message);
std::optional<std::string> find_replayed_reasoning(const ReasoningReplayMap& replay,
                                                   const boost::json::array& tool_calls);

struct ReplayContext {
  std::string_view target_id;
  std::string_view provider_type;
  bool deepseek = false;
};

void apply_reasoning_replay(boost::json::array& messages, const ReasoningReplayMap& replay,
                            const ReplayContext& context);

}  // namespace zelm::target_route
