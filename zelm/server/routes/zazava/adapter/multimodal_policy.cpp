#include "zelm/server/routes/zazava/adapter/multimodal_policy.h"

#include "zelm/server/routes/zazava/adapter/json_util.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <vector>

namespace zelm::target_route {

namespace json = boost::json;

namespace {

constexpr std::size_t kNoticeLabelLimit = 120;

enum class PartKind { text, output, reasoning, image, audio, video, file, other };

PartKind part_kind(std::string_view type) {
  if (type == "text" || type == "input_text" || type == "output_text") return PartKind::text;
  if (type == "output") return PartKind::output;
  if (type == "reasoning" || type == "reasoning_text") return PartKind::reasoning;
  if (type == "image_url" || type == "input_image") return PartKind::image;
  if (type == "audio" || type == "input_audio") return PartKind::audio;
  if (type == "video" || type == "video_url" || type == "input_video") return PartKind::video;
  if (type == "file" || type == "input_file" || type == "document") return PartKind::file;
  return PartKind::other;
}

bool ascii_iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto x = static_cast<unsigned char>(a[i]);
    auto y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

// First `limit` Unicode characters of UTF-8 text, or none when it is short.
std::optional<std::string_view> utf8_prefix(std::string_view text, std::size_t limit) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (chars == limit) return text.substr(0, i);
    ++chars;
  }
  return std::nullopt;
}

AdapterError unsupported_part(std::string_view type) {
  return bad_request(
      fmt::format("unsupported Responses content part `{}` for Zelm chat target", type),
      "unsupported_content_part");
}

}  // namespace

const ZazavaModelCapability* find_target_model_capability(const ZazavaTarget& target,
                                                          std::string_view requested_model) {
  std::string_view model = trim(requested_model);
  if (model.empty() && target.model) model = trim(*target.model);
  if (model.empty() || target.model_capabilities.empty()) return nullptr;
  if (const auto found = target.model_capabilities.find(std::string(model));
      found != target.model_capabilities.end()) {
    return &found->second;
  }
  for (const auto& [key, capability] : target.model_capabilities) {
    if (ascii_iequal(trim(key), model)) return &capability;
  }
  return nullptr;
}

ModalitySet target_input_modalities(const ZazavaTarget& target) {
  if (target.input_modalities) return *target.input_modalities;
  if (target.capability == TargetCapability::multimodal) {
    return {InputModality::text, InputModality::image};
  }
  return {InputModality::text};
}

bool target_supports_modality(const ZazavaTarget& target, std::string_view requested_model,
                              InputModality modality) {
  if (const auto* entry = find_target_model_capability(target, requested_model);
      entry != nullptr && !entry->input_modalities.empty()) {
    return entry->input_modalities.contains(modality);
  }
  return target_input_modalities(target).contains(modality);
}

MultimodalCounts count_multimodal_parts(const json::value& value) {
  MultimodalCounts counts;
  std::vector<const json::value*> pending{&value};
  while (!pending.empty()) {
    const auto* current = pending.back();
    pending.pop_back();
    if (const auto* array = current->if_array()) {
      for (const auto& element : *array)
        pending.push_back(&element);
    } else if (const auto* object = current->if_object()) {
      if (const auto type = string_member(*object, "type")) {
        switch (part_kind(*type)) {
          case PartKind::image:
            ++counts.image;
            break;
          case PartKind::audio:
            ++counts.audio;
            break;
          case PartKind::video:
            ++counts.video;
            break;
          case PartKind::file:
            ++counts.file;
            break;
          default:
            break;
        }
      }
      for (const auto& member : *object)
        pending.push_back(&member.value());
    }
  }
  return counts;
}

std::string multimodal_omission_notice(const json::value& part, std::string_view kind) {
  std::string label(kind);
  for (const auto* key : {"filename", "file_id", "file_url", "image_url"}) {
    if (const auto text = string_member(part, key)) {
      label = std::string(*text);
      break;
    }
  }
  if (const auto prefix = utf8_prefix(label, kNoticeLabelLimit)) {
    label = std::string(*prefix) + "...";
  }
  return fmt::format(
      "[Zelm notice: 1 {} attachment was omitted because this supplier does not support that "
      "input modality. Label: {}]",
      kind, label);
}

std::expected<json::value, AdapterError> apply_multimodal_policy(const json::value& content,
                                                                 const ZazavaTarget& target,
                                                                 std::string_view requested_model) {
  const auto* parts = content.if_array();
  if (parts == nullptr) {
    if (content.is_null()) return json::value(json::string());
    if (content.is_string()) return content;
    return json::value(json::string(sorted_json(content)));
  }

  const auto counts = count_multimodal_parts(content);
  if (counts.image + counts.audio + counts.video + counts.file > 0) {
    std::vector<std::string> problems;
    const auto check = [&](unsigned count, InputModality modality, std::string_view word) {
      if (count > 0 && !target_supports_modality(target, requested_model, modality)) {
        problems.push_back(fmt::format("{} {}", count, word));
      }
    };
    check(counts.image, InputModality::image, "image");
    check(counts.audio, InputModality::audio, "audio");
    check(counts.video, InputModality::video, "video");
    check(counts.file, InputModality::file, "file");
    if (!problems.empty() &&
        target.unsupported_multimodal_policy != UnsupportedMultimodalPolicy::strip_with_notice) {
      const char* source = find_target_model_capability(target, requested_model) != nullptr
                               ? "modelCapabilities"
                           : target.input_modalities ? "inputModalities"
                                                     : "capability";
      return std::unexpected(bad_request(
          fmt::format("target `{}` model `{}` {} does not support {} input(s). Switch to a "
                      "supplier with matching inputModalities or explicitly enable "
                      "strip_with_notice.",
                      target.target_id, requested_model, source, fmt::join(problems, ", ")),
          "unsupported_multimodal_content"));
    }
  }

  const bool images = target_supports_modality(target, requested_model, InputModality::image);
  const bool audio = target_supports_modality(target, requested_model, InputModality::audio);
  const bool files = target_supports_modality(target, requested_model, InputModality::file);
  const bool video = target_supports_modality(target, requested_model, InputModality::video);

  json::array output;
  std::vector<std::string> texts;
  bool has_image = false;
  const auto add_text = [&](std::string text) {
    output.push_back(json::object{{"type", "text"}, {"text", text}});
    texts.push_back(std::move(text));
  };
  for (const auto& part : *parts) {
    const auto* object = part.if_object();
    const auto type = object != nullptr ? string_member(*object, "type") : std::nullopt;
    if (!type) return std::unexpected(unsupported_part(""));
    switch (part_kind(*type)) {
      case PartKind::text:
        if (const auto text = string_member(*object, "text")) add_text(std::string(*text));
        break;
      case PartKind::output:
        if (const auto text = string_member(*object, "body")) add_text(std::string(*text));
        break;
      case PartKind::reasoning:
        break;
      case PartKind::image: {
        if (!images) {
          add_text(multimodal_omission_notice(part, "image"));
          break;
        }
        const auto missing = [] {
          return std::unexpected(
              bad_request("input_image part is missing image_url", "invalid_image_input"));
        };
        const auto* image_url = object->if_contains("image_url");
        if (image_url == nullptr) return missing();
        json::string url;
        const json::value* detail = object->if_contains("detail");
        if (image_url->is_string()) {
          url = image_url->get_string();
        } else {
          const auto inner = string_member(*image_url, "url");
          if (!inner) return missing();
          url = *inner;
          if (const auto* own = image_url->get_object().if_contains("detail")) detail = own;
        }
        json::object image{{"url", std::move(url)}};
        if (detail != nullptr && detail->is_string()) image["detail"] = *detail;
        output.push_back(json::object{{"type", "image_url"}, {"image_url", std::move(image)}});
        has_image = true;
        break;
      }
      case PartKind::audio:
        if (audio) {
          return std::unexpected(
              bad_request("input_audio is not supported by this Zelm chat adapter profile",
                          "unsupported_multimodal_content"));
        }
        add_text(multimodal_omission_notice(part, "audio"));
        break;
      case PartKind::video:
        if (video) {
          return std::unexpected(
              bad_request("input_video is not supported by this Zelm chat adapter profile",
                          "unsupported_multimodal_content"));
        }
        add_text(multimodal_omission_notice(part, "video"));
        break;
      case PartKind::file:
        if (files) {
          return std::unexpected(
              bad_request("input_file is not supported by this Zelm chat adapter profile",
                          "unsupported_multimodal_content"));
        }
        add_text(multimodal_omission_notice(part, "file"));
        break;
      case PartKind::other:
        return std::unexpected(unsupported_part(*type));
    }
  }
  if (has_image) return json::value(std::move(output));
  std::string joined;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) joined.push_back('\n');
    joined += texts[i];
  }
  return json::value(json::string(joined));
}

}  // namespace zelm::target_route
