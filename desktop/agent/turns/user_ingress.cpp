#include "desktop/agent/turns/user_ingress.h"

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>

#include "common/log/log.h"
#include "common/text/unicode_text.h"
#include "desktop/agent/runtime/session_profile_rules.h"

namespace zazava::agent {

boost::json::array collect_input_image_refs(const std::optional<boost::json::array>& input_items) {
  boost::json::array refs;
  if (!input_items) return refs;
  for (const auto& item : *input_items) {
    const std::string_view type = json_str_field(item, "type");
    std::string_view key;
    if (type == "localImage") {
      key = "path";
    } else if (type == "input_image") {
      key = "image_url";
    } else if (type == "image") {
      key = "url";
    } else {
      continue;
    }
    refs.push_back(boost::json::object{{"kind", type}, {"path", json_str_field(item, key)}});
  }
  return refs;
}

void emit_mobile_user_ingress(TurnAppState& state, const std::string& workspace_id,
                              const std::string& session_profile_id, const std::string& thread_id,
                              const std::string& text, const boost::json::array& image_refs,
                              std::string_view ingress_method,
                              const std::optional<std::string>& message_id) {
  const auto source =
      message_id ? std::optional<std::string>(std::string(text::trim_white_space(*message_id)))
                 : std::nullopt;
  const bool has_source = source && !source->empty();
  const std::string ingress_id =
      has_source ? *source : boost::uuids::to_string(boost::uuids::random_generator()());
  boost::json::object params;
  params["threadId"] = thread_id;
  params["ingressId"] = ingress_id;
  params["text"] = text;
  if (!image_refs.empty()) params["attachments"] = image_refs;
  if (has_source) params["sourceMessageId"] = *source;
  log::logger("zazava_lib::mobile")
      ->info(
          "[zazava mobile-debug] emit user ingress method={} workspace_id={} "
          "session_profile_id={} thread_id={} ingress_id={} source_message_id={} text_len={} "
          "attachments={}",
          ingress_method, workspace_id, session_profile_id, thread_id, ingress_id,
          has_source ? *source : std::string("-"), text.size(), image_refs.size());
  AppServerEvent event;
  event.workspace_id = workspace_id;
  event.profile_id = session_profile_id;
  event.session_key = codex_process_label(workspace_id, session_profile_id);
  event.message = boost::json::object{{"method", ingress_method}, {"params", std::move(params)}};
  state.events.handle_app_server_event(std::move(event), true);
}

}  // namespace zazava::agent
