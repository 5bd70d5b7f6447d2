#pragma once

// Per-workspace and per-thread stores kept as documents (skill settings, the
// two per-thread switch stores) or found in older files (thread access
// modes). Their owners are the pass-through and per-thread settings code;
// their JSON forms are fixed here.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "common/json/record.h"

namespace zazava::app_state {

struct SkillSettingEntry {
  std::optional<std::string> path;
  std::optional<std::string> name;
  bool enabled = false;
  std::uint64_t updated_at = 0;

  bool operator==(const SkillSettingEntry&) const = default;
};

struct WorkspaceSkillSettings {
  std::string workspace_id;
  std::vector<SkillSettingEntry> entries;
  std::uint64_t updated_at = 0;

  bool operator==(const WorkspaceSkillSettings&) const = default;
};

struct SkillSettingsStore {
  std::uint32_t version = 1;
  std::vector<WorkspaceSkillSettings> workspaces;
  std::uint64_t updated_at = 0;

  bool operator==(const SkillSettingsStore&) const = default;
};

// One thread's switch in the two per-thread stores.
struct ThreadSwitchEntry {
  std::string thread_id;
  bool enabled = false;
  std::uint64_t updated_at = 0;

  bool operator==(const ThreadSwitchEntry&) const = default;
};

// The Vantor model instructions per thread (model_instructions_thread_store)
// and the model-capacity retry per thread (model_capacity_retry_thread_store).
// Both refuse members besides revision and entries.
template <class Tag>
struct ThreadSwitchStore {
  std::uint64_t revision = 0;
  std::vector<ThreadSwitchEntry> entries;

  bool operator==(const ThreadSwitchStore&) const = default;
};
struct ModelInstructionsTag {};
struct ModelCapacityRetryTag {};
using ModelInstructionsThreadStore = ThreadSwitchStore<ModelInstructionsTag>;
using ModelCapacityRetryThreadStore = ThreadSwitchStore<ModelCapacityRetryTag>;

struct ThreadAccessEntry {
  std::string thread_id;
  std::string workspace_id;
  std::string access_mode;
  std::uint64_t updated_at = 0;

  bool operator==(const ThreadAccessEntry&) const = default;
};

struct ThreadAccessStore {
  std::vector<ThreadAccessEntry> entries;

  bool operator==(const ThreadAccessStore&) const = default;
};

}  // namespace zazava::app_state

template <>
struct zazava::json::RecordTraits<zazava::app_state::SkillSettingEntry> {
  using R = zazava::app_state::SkillSettingEntry;
  static constexpr std::string_view name = "SkillSettingEntry";
  static constexpr auto fields = std::tuple{
      field("path", &R::path).skip_if_absent(),
      field("name", &R::name).skip_if_absent(),
      field("enabled", &R::enabled),
      field("updatedAt", &R::updated_at),
  };
};

template <>
struct zazava::json::RecordTraits<zazava::app_state::WorkspaceSkillSettings> {
  using R = zazava::app_state::WorkspaceSkillSettings;
  static constexpr std::string_view name = "WorkspaceSkillSettings";
  static constexpr auto fields =
      std::tuple{field("workspaceId", &R::workspace_id), field("entries", &R::entries),
                 field("updatedAt", &R::updated_at)};
};

template <>
struct zazava::json::RecordTraits<zazava::app_state::SkillSettingsStore> {
  using R = zazava::app_state::SkillSettingsStore;
  static constexpr std::string_view name = "SkillSettingsStore";
  static constexpr auto fields =
      std::tuple{field("version", &R::version), field("workspaces", &R::workspaces),
                 field("updatedAt", &R::updated_at)};
};

template <>
struct zazava::json::RecordTraits<zazava::app_state::ThreadSwitchEntry> {
  using R = zazava::app_state::ThreadSwitchEntry;
  static constexpr std::string_view name = "ThreadSwitchEntry";
  static constexpr auto fields =
      std::tuple{field("threadId", &R::thread_id), field("enabled", &R::enabled),
                 field("updatedAt", &R::updated_at)};
};

template <>
struct zazava::json::RecordTraits<zazava::app_state::ModelInstructionsThreadStore> {
  using R = zazava::app_state::ModelInstructionsThreadStore;
  static constexpr std::string_view name = "ModelInstructionsThreadStore";
  static constexpr bool deny_unknown_fields = true;
  static constexpr auto fields =
      std::tuple{field("revision", &R::revision), field("entries", &R::entries)};
};

template <>
struct zazava::json::RecordTraits<zazava::app_state::ModelCapacityRetryThreadStore> {
  using R = zazava::app_state::ModelCapacityRetryThreadStore;
  static constexpr std::string_view name = "ModelCapacityRetryThreadStore";
  static constexpr bool deny_unknown_fields = true;
  static constexpr auto fields =
      std::tuple{field("revision", &R::revision), field("entries", &R::entries)};
};

template <>
struct zazava::json::RecordTraits<zazava::app_state::ThreadAccessEntry> {
  using R = zazava::app_state::ThreadAccessEntry;
  static constexpr std::string_view name = "ThreadAccessEntry";
  static constexpr auto fields = std::tuple{
      field("threadId", &R::thread_id),
      field("workspaceId", &R::workspace_id),
      field("accessMode", &R::access_mode),
      field("updatedAt", &R::updated_at),
  };
};

template <>
struct zazava::json::RecordTraits<zazava::app_state::ThreadAccessStore> {
  using R = zazava::app_state::ThreadAccessStore;
  static constexpr std::string_view name = "ThreadAccessStore";
  static constexpr auto fields = std::tuple{field("entries", &R::entries)};
};
