#include "desktop/agent/threads/thread_list_assembly.h"

#include <algorithm>
#include <map>

#include "common/log/log.h"
#include "common/text/unicode_text.h"
#include "desktop/agent/threads/rollout_readers.h"
#include "desktop/agent/threads/thread_answers.h"

namespace zazava::agent {
namespace {

boost::json::array* result_data(boost::json::value& answer) {
  auto* object = answer.if_object();
  auto* result = object ? object->if_contains("result") : nullptr;
  if (result == nullptr || !result->is_object()) return nullptr;
  auto* data = result->get_object().if_contains("data");
  return data != nullptr && data->is_array() ? &data->get_array() : nullptr;
}

std::optional<std::string_view> entry_id(const boost::json::value& entry) {
  const auto* object = entry.if_object();
  const auto* id = object ? object->if_contains("id") : nullptr;
  if (id == nullptr || !id->is_string()) return std::nullopt;
  return std::string_view(id->get_string());
}

boost::json::value text_or_null(const std::optional<std::string>& text) {
  return text ? boost::json::value(*text) : boost::json::value(nullptr);
}

void write_route_keys(boost::json::object& entry, const WorkspaceThreadView* view) {
  auto field = [&](const std::optional<std::string> WorkspaceThreadView::*member) {
    return view ? text_or_null(view->*member) : boost::json::value(nullptr);
  };
  entry["preferredProfileId"] = field(&WorkspaceThreadView::preferred_profile_id);
  entry["providerId"] = field(&WorkspaceThreadView::route_provider_id);
  entry["supplierId"] = field(&WorkspaceThreadView::route_supplier_id);
  entry["routeSessionProfileId"] = field(&WorkspaceThreadView::route_session_profile_id);
  entry["modelId"] = field(&WorkspaceThreadView::route_model_id);
  entry["serviceTier"] = field(&WorkspaceThreadView::route_service_tier);
  entry["realProviderOverride"] = field(&WorkspaceThreadView::real_provider_override);
}

std::uint64_t updated_at_key(const boost::json::value& entry) {
  const auto* object = entry.if_object();
  return non_negative_integer(object ? object->if_contains("updatedAt") : nullptr);
}

}  // namespace

void attach_thread_symphony_fields(boost::json::object& entry, const ThreadSymphonyInfo& symphony,
                                   std::string_view thread_id) {
  if (symphony.attach_fields) {
    symphony.attach_fields(entry, thread_id);
    return;
  }
  entry["symphonyRoot"] = nullptr;
  entry["symphonyWorkUnitIds"] = boost::json::array();
  entry["symphonyWorkUnits"] = boost::json::array();
  entry["symphonyPrimaryWorkUnitId"] = nullptr;
  entry["symphonyPrimaryWorkflowState"] = nullptr;
  entry["symphonyAutoRun"] = false;
  entry["symphonyRunStatus"] = nullptr;
  entry["symphonyRun"] = nullptr;
  entry["symphonyRetry"] = nullptr;
}

std::set<std::string, std::less<>> collect_listed_thread_ids(const boost::json::array& entries) {
  std::set<std::string, std::less<>> ids;
  for (const auto& entry : entries) {
    if (auto id = entry_id(entry)) ids.emplace(*id);
  }
  return ids;
}

void sort_thread_list_by_updated_at(boost::json::array& entries) {
  std::vector<boost::json::value> sorted(entries.begin(), entries.end());
  std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
    return updated_at_key(a) > updated_at_key(b);
  });
  entries.clear();
  for (auto& entry : sorted)
    entries.push_back(std::move(entry));
}

void assemble_thread_list(boost::json::value& answer, const std::vector<WorkspaceThreadView>& views,
                          const ThreadSymphonyInfo& symphony, std::string_view /*workspace_id*/) {
  boost::json::array* data = result_data(answer);
  if (data == nullptr) return;
  std::map<std::string_view, const WorkspaceThreadView*> by_id;
  std::set<std::string_view> removed;
  for (const auto& view : views) {
    by_id[view.thread_id] = &view;
    if (view.state == "removed") removed.insert(view.thread_id);
  }
  const auto& children = symphony.child_thread_ids;

  boost::json::array kept;
  for (auto& entry : *data) {
    auto id = entry_id(entry);
    if (id && (removed.contains(*id) || children.contains(*id))) continue;
    kept.push_back(std::move(entry));
  }
  for (auto& entry : kept) {
    auto id = entry_id(entry);
    if (!id) continue;
    const std::string thread_id(*id);
    auto found = by_id.find(thread_id);
    const WorkspaceThreadView* view = found == by_id.end() ? nullptr : found->second;
    auto& object = entry.get_object();
    write_route_keys(object, view);
    object["imported"] = view != nullptr && view->state != "removed";
    attach_thread_symphony_fields(object, symphony, thread_id);
  }

  const auto present = collect_listed_thread_ids(kept);
  for (const auto& view : views) {
    if (view.state != "active" || children.contains(view.thread_id) ||
        present.contains(view.thread_id))
      continue;
    boost::json::object entry;
    entry["id"] = view.thread_id;
    entry["preview"] = view.preview ? *view.preview : view.name ? *view.name : std::string();
    entry["createdAt"] = view.created_at_ms.value_or(0);
    entry["updatedAt"] = view.thread_updated_at_ms.value_or(view.membership_updated_at_ms);
    entry["cwd"] = text_or_null(view.cwd);
    entry["path"] = text_or_null(view.rollout_path);
    entry["name"] = text_or_null(view.name);
    entry["modelProvider"] = text_or_null(view.model_provider);
    entry["forkedFromId"] = text_or_null(view.forked_from_id);
    entry["status"] = boost::json::object{{"type", "notLoaded"}};
    write_route_keys(entry, &view);
    entry["forkMetadataLoaded"] = true;
    entry["imported"] = true;
    attach_thread_symphony_fields(entry, symphony, view.thread_id);
    kept.push_back(std::move(entry));
  }
  sort_thread_list_by_updated_at(kept);
  *data = std::move(kept);
}

void attach_rollout_message_summaries(boost::json::value& answer) {
  boost::json::array* data = result_data(answer);
  if (data == nullptr) return;
  for (auto& entry : *data) {
    if (!entry.is_object()) continue;
    auto& object = entry.get_object();
    std::optional<RolloutMessageSummary> summary;
    const auto* path = object.if_contains("path");
    if (path != nullptr && path->is_string()) {
      const std::string trimmed(text::trim_white_space(path->get_string()));
      if (!trimmed.empty()) {
        auto read = summarize_rollout_messages(trimmed);
        if (read) {
          summary = std::move(*read);
        } else {
          log::logger("zazava_lib::codex")
              ->debug("[zazava thread-list] failed to summarize rollout messages path={}: {}",
                      trimmed, read.error());
        }
      }
    }
    object["messageCount"] = summary ? boost::json::value(summary->message_count) : nullptr;
    object["userMessageCount"] =
        summary ? boost::json::value(summary->user_message_count) : nullptr;
    object["lastMessagePreview"] = summary ? text_or_null(summary->last_message_preview) : nullptr;
    object["lastMessageRole"] = summary ? text_or_null(summary->last_message_role) : nullptr;
  }
}

}  // namespace zazava::agent
