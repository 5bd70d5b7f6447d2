#include "desktop/bridge/app_server_event.h"

#include "common/json/writer.h"

namespace zazava::bridge {

// Field for field what the record's JSON form writes, so that a window sees
// the same text whichever way the message came.
std::string app_server_event_json(const AppServerEvent& event) {
  json::TextWriter writer;
  writer.begin_object();
  writer.key("workspaceId");
  writer.string(event.workspace_id);
  writer.key("profileId");
  writer.string(event.profile_id);
  writer.key("sessionKey");
  writer.string(event.session_key);
  if (event.seq) {
    writer.key("seq");
    writer.unsigned_integer(*event.seq);
  }
  if (event.emitted_at_ms) {
    writer.key("emittedAtMs");
    writer.unsigned_integer(*event.emitted_at_ms);
  }
  writer.key("message");
  if (event.message_text) {
    writer.raw(*event.message_text);
  } else {
    writer.any(event.message);
  }
  writer.end_object();
  return writer.take();
}

}  // namespace zazava::bridge
