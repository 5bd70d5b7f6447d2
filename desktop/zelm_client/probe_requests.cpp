#include "desktop/zelm_client/probe_requests.h"

#include "common/text/unicode_text.h"
#include "desktop/zelm_client/supplier_lookups.h"

namespace zazava::zelm_client {
namespace {

namespace js = boost::json;

constexpr std::string_view kProbeImageBase64 =
#include "desktop/zelm_client/probe_image.inc"
    ;

js::value model_value(const std::optional<std::string>& model) {
  return js::value(model ? *model : std::string(kSmokeTestModel));
}

js::object user_message(js::value content) {
  return js::object{{"type", "message"}, {"role", "user"}, {"content", std::move(content)}};
}

bool blank_text(std::string_view text) {
  return text::trim_white_space(text).empty();
}

void push_unless_blank(std::string_view text, std::vector<std::string>& out) {
  if (!blank_text(text)) out.emplace_back(text);
}

}  // namespace

std::optional<std::string> zelm_probe_model(const app_state::ProviderDefinition& provider,
                                            const app_state::ZelmSupplierSidecarConfig& config) {
  if (auto own = trim_optional_string(config.model)) return own;
  return trim_optional_string(provider.model);
}

js::value build_zelm_text_probe(const std::optional<std::string>& model) {
  js::array content{js::object{{"type", "input_text"}, {"text", "Reply with exactly: zelm-ok"}}};
  return js::object{{"model", model_value(model)},
                    {"input", js::array{user_message(std::move(content))}},
                    {"max_output_tokens", 32},
                    {"stream", false}};
}

js::value build_zelm_tool_probe(const std::optional<std::string>& model) {
  js::object parameters{{"type", "object"},
                        {"properties", js::object{{"value", js::object{{"type", "string"}}}}},
                        {"required", js::array{"value"}}};
  js::object tool{{"type", "function"},
                  {"name", "echo_tool"},
                  {"description", "Echo a string."},
                  {"parameters", std::move(parameters)}};
  return js::object{
      {"model", model_value(model)},
      {"input", js::array{user_message(js::value("Call the echo tool with value zelm-ok."))}},
      {"tools", js::array{std::move(tool)}},
      {"tool_choice", "auto"},
      {"stream", false}};
}

std::string zelm_probe_image_data_url() {
  return "data:image/png;base64," + std::string(kProbeImageBase64);
}

js::value build_zelm_image_probe(const std::optional<std::string>& model) {
  js::array content{
      js::object{{"type", "input_text"},
                 {"text",
                  "The image contains a red circle, a blue square, and the text MIMO. Reply with "
                  "exactly: red circle blue square MIMO"}},
      js::object{
          {"type", "input_image"}, {"image_url", zelm_probe_image_data_url()}, {"detail", "high"}}};
  return js::object{{"model", model_value(model)},
                    {"input", js::array{user_message(std::move(content))}},
                    {"max_output_tokens", 96},
                    {"temperature", 0},
                    {"stream", false}};
}

void collect_reply_text(const js::value& value, std::vector<std::string>& out) {
  if (value.is_string()) {
    push_unless_blank(value.get_string(), out);
    return;
  }
  if (value.is_array()) {
    for (const auto& element : value.get_array())
      collect_reply_text(element, out);
    return;
  }
  if (!value.is_object()) return;
  const auto& object = value.get_object();
  const auto* type = object.if_contains("type");
  const bool text_passed_over = type != nullptr && type->is_string() &&
                                type->get_string() != "text" && type->get_string() != "output_text";
  if (!text_passed_over) {
    if (const auto* text = object.if_contains("text"); text && text->is_string()) {
      push_unless_blank(text->get_string(), out);
      return;
    }
  }
  if (const auto* content = object.if_contains("content")) collect_reply_text(*content, out);
}

std::string extract_response_text(const js::value& answer) {
  if (!answer.is_object()) return {};
  const auto& object = answer.get_object();
  if (const auto* text = object.if_contains("output_text");
      text && text->is_string() && !blank_text(text->get_string())) {
    return std::string(text->get_string());
  }
  std::vector<std::string> pieces;
  if (const auto* output = object.if_contains("output"); output && output->is_array()) {
    for (const auto& item : output->get_array())
      collect_reply_text(item, pieces);
  }
  if (pieces.empty()) {
    if (const auto* choices = object.if_contains("choices"); choices && choices->is_array()) {
      for (const auto& choice : choices->get_array()) {
        if (!choice.is_object()) continue;
        const auto& fields = choice.get_object();
        if (const auto* text = fields.if_contains("text"); text && text->is_string()) {
          push_unless_blank(text->get_string(), pieces);
        }
        for (const char* holder : {"message", "delta"}) {
          const auto* part = fields.if_contains(holder);
          if (part == nullptr || !part->is_object()) continue;
          if (const auto* content = part->get_object().if_contains("content")) {
            collect_reply_text(*content, pieces);
          }
        }
      }
    }
  }
  std::string joined;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0) joined.push_back('\n');
    joined += pieces[i];
  }
  return joined;
}

bool reply_contains_all_words(std::string_view reply, const std::vector<std::string_view>& words) {
  const auto folded = text::to_ascii_lower(reply);
  for (auto word : words) {
    if (folded.find(text::to_ascii_lower(word)) == std::string::npos) return false;
  }
  return true;
}

const std::vector<std::string_view>& image_probe_reference_words() {
  static const std::vector<std::string_view> words{"red", "circle", "blue", "square", "mimo"};
  return words;
}

}  // namespace zazava::zelm_client
