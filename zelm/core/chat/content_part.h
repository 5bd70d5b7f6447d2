#pragma once

// One piece of message content: seven kinds named by the member "type". A
// list of parts is the second form of MessageContent. The internal form
// (ContentPart) carries its audio as AudioData, whose format is optional;
// the form read from chat completion request bodies (RequestContentPart)
// carries an AudioContent, whose format is required.

#include <optional>
#include <string>
#include <variant>

#include <boost/json/value.hpp>

#include "zelm/core/chat/wire_record.h"

namespace zelm::chat {

struct ImageUrl {
  std::string url{};
  std::optional<std::string> detail{};
};

struct AudioData {
  std::string data{};
  std::optional<std::string> format{};
};

// Inline audio of a chat completion request.
struct AudioContent {
  std::string data{};
  std::string format{};
};

struct ImageSource {
  std::string media_type{};
  std::string data{};
};

struct DocumentSource {
  std::string media_type{};
  std::string data{};
};

struct CacheControl {
  std::string type{};
};

struct TextPart {
  std::string text{};
};

struct ImageUrlPart {
  ImageUrl image_url{};
};

template <class Audio>
struct AudioPart {
  Audio audio{};
};

struct ImagePart {
  ImageSource source{};
  std::optional<std::string> detail{};
  std::optional<ImageUrl> image_url{};
};

struct DocumentPart {
  DocumentSource source{};
  std::optional<CacheControl> cache_control{};
};

struct ToolResultPart {
  std::string tool_use_id{};
  boost::json::value content{};  // any JSON value, null included
  std::optional<bool> is_error{};
};

struct ToolUsePart {
  std::string id{};
  std::string name{};
  boost::json::value input{};  // any JSON value, null included
};

template <class Audio>
struct BasicContentPart : std::variant<TextPart, ImageUrlPart, AudioPart<Audio>, ImagePart,
                                       DocumentPart, ToolResultPart, ToolUsePart> {
  using BasicContentPart::variant::variant;
};

using ContentPart = BasicContentPart<AudioData>;
using RequestContentPart = BasicContentPart<AudioContent>;

}  // namespace zelm::chat

namespace zazava::json {

template <>
struct RecordTraits<zelm::chat::ImageUrl> : zelm::chat::WireRecord {
  using R = zelm::chat::ImageUrl;
  static constexpr std::string_view name = "ImageUrl";
  static constexpr auto fields =
      std::tuple{field("url", &R::url).required(), field("detail", &R::detail).skip_if_absent()};
};

template <>
struct RecordTraits<zelm::chat::AudioData> : zelm::chat::WireRecord {
  using R = zelm::chat::AudioData;
  static constexpr std::string_view name = "AudioData";
  static constexpr auto fields =
      std::tuple{field("data", &R::data).required(), field("format", &R::format).skip_if_absent()};
};

template <>
struct RecordTraits<zelm::chat::AudioContent> : zelm::chat::WireRecord {
  using R = zelm::chat::AudioContent;
  static constexpr std::string_view name = "AudioContent";
  static constexpr auto fields =
      std::tuple{field("data", &R::data).required(), field("format", &R::format).required()};
};

template <>
struct RecordTraits<zelm::chat::ImageSource> : zelm::chat::WireRecord {
  using R = zelm::chat::ImageSource;
  static constexpr std::string_view name = "ImageSource";
  static constexpr auto fields = std::tuple{field("media_type", &R::media_type).required(),
                                            field("data", &R::data).required()};
};

template <>
struct RecordTraits<zelm::chat::DocumentSource> : zelm::chat::WireRecord {
  using R = zelm::chat::DocumentSource;
  static constexpr std::string_view name = "DocumentSource";
  static constexpr auto fields = std::tuple{field("media_type", &R::media_type).required(),
                                            field("data", &R::data).required()};
};

template <>
struct RecordTraits<zelm::chat::CacheControl> : zelm::chat::WireRecord {
  static constexpr std::string_view name = "CacheControl";
  static constexpr auto fields =
      std::tuple{field("type", &zelm::chat::CacheControl::type).required()};
};

template <>
struct RecordTraits<zelm::chat::TextPart> : zelm::chat::WireRecord {
  static constexpr std::string_view name = "Text";
  static constexpr auto fields = std::tuple{field("text", &zelm::chat::TextPart::text).required()};
};

template <>
struct RecordTraits<zelm::chat::ImageUrlPart> : zelm::chat::WireRecord {
  static constexpr std::string_view name = "ImageUrl";
  static constexpr auto fields =
      std::tuple{field("image_url", &zelm::chat::ImageUrlPart::image_url).required()};
};

template <class Audio>
struct RecordTraits<zelm::chat::AudioPart<Audio>> : zelm::chat::WireRecord {
  static constexpr std::string_view name = "Audio";
  static constexpr auto fields =
      std::tuple{field("audio", &zelm::chat::AudioPart<Audio>::audio).required()};
};

template <>
struct RecordTraits<zelm::chat::ImagePart> : zelm::chat::WireRecord {
  using R = zelm::chat::ImagePart;
  static constexpr std::string_view name = "Image";
  static constexpr auto fields = std::tuple{field("source", &R::source).required(),
                                            field("detail", &R::detail).skip_if_absent(),
                                            field("image_url", &R::image_url).skip_if_absent()};
};

template <>
struct RecordTraits<zelm::chat::DocumentPart> : zelm::chat::WireRecord {
  using R = zelm::chat::DocumentPart;
  static constexpr std::string_view name = "Document";
  static constexpr auto fields =
      std::tuple{field("source", &R::source).required(),
                 field("cache_control", &R::cache_control).skip_if_absent()};
};

template <>
struct RecordTraits<zelm::chat::ToolResultPart> : zelm::chat::WireRecord {
  using R = zelm::chat::ToolResultPart;
  static constexpr std::string_view name = "ToolResult";
  static constexpr auto fields = std::tuple{field("tool_use_id", &R::tool_use_id).required(),
                                            field("content", &R::content).required(),
                                            field("is_error", &R::is_error).skip_if_absent()};
};

template <>
struct RecordTraits<zelm::chat::ToolUsePart> : zelm::chat::WireRecord {
  using R = zelm::chat::ToolUsePart;
  static constexpr std::string_view name = "ToolUse";
  static constexpr auto fields =
      std::tuple{field("id", &R::id).required(), field("name", &R::name).required(),
                 field("input", &R::input).required()};
};

template <class Audio>
struct TaggedTraits<zelm::chat::BasicContentPart<Audio>> {
  static constexpr std::string_view name = "ContentPart";
  static constexpr std::string_view tag = "type";
  static constexpr std::array variants{
      TaggedVariant{"text", "Text"},         TaggedVariant{"image_url", "ImageUrl"},
      TaggedVariant{"audio", "Audio"},       TaggedVariant{"image", "Image"},
      TaggedVariant{"document", "Document"}, TaggedVariant{"tool_result", "ToolResult"},
      TaggedVariant{"tool_use", "ToolUse"}};
};

}  // namespace zazava::json
