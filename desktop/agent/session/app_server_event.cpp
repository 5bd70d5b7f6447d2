#include "desktop/agent/session/app_server_event.h"

#include <fmt/format.h>

#include <boost/json/object.hpp>

namespace zazava::agent {
namespace {

std::string id_text(const boost::json::value* value) {
  if (value == nullptr) return {};
  if (value->is_string()) return std::string(value->get_string());
  if (value->is_uint64()) return fmt::format("{}", value->get_uint64());
  if (value->is_int64() && value->get_int64() >= 0) return fmt::format("{}", value->get_int64());
  return {};
}

const boost::json::value* member(const boost::json::value* value, std::string_view key) {
  if (value == nullptr || !value->is_object()) return nullptr;
  return value->get_object().if_contains(key);
}

}  // namespace

std::string message_id_text(const boost::json::value& message) {
  return id_text(member(&message, "id"));
}

std::string message_param_text(const boost::json::value& message, std::string_view key) {
  return id_text(member(member(&message, "params"), key));
}

std::string_view json_str_field(const boost::json::value& value, std::string_view key) {
  const auto* found = member(&value, key);
  if (found == nullptr || !found->is_string()) return {};
  return found->get_string();
}

std::string_view message_method(const boost::json::value& message) {
  return json_str_field(message, "method");
}

std::optional<std::uint64_t> numeric_message_id(const boost::json::value& message) {
  const auto* id = member(&message, "id");
  if (id == nullptr) return std::nullopt;
  if (id->is_uint64()) return id->get_uint64();
  if (id->is_int64() && id->get_int64() >= 0) return static_cast<std::uint64_t>(id->get_int64());
  return std::nullopt;
}

}  // namespace zazava::agent
