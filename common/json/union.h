#pragma once

// Unions of records: types derived from std::variant whose JSON form is
// declared once.
//
//   struct ThinkingContent : std::variant<ThinkingText, ThinkingBlock, ThinkingRedacted> {
//     using variant::variant;
//   };
//
// Tagged by a member (every alternative a record with RecordTraits):
//
//   template <> struct zazava::json::TaggedTraits<ThinkingContent> {
//     static constexpr std::string_view name = "ThinkingContent";
//     static constexpr std::string_view tag = "type";
//     static constexpr std::array variants{TaggedVariant{"text", "Text"}, ...};  // in order
//   };
//
//   Read from an object whose member `tag` names the variant, wherever it
//   stands: the other members are buffered and read as the variant's fields
//   once the variant is known. Or from an array: the tag first, then the
//   variant's fields by position. The tag is the variant's name as a string;
//   a BufferedSource also takes the variant's index. Written as an object,
//   the tag first, then the variant's fields.
//
// Untagged (every alternative with a Codec of its own):
//
//   template <> struct zazava::json::UntaggedTraits<MessageContent> {
//     static constexpr std::string_view name = "MessageContent";
//   };
//
//   Read by buffering the value and trying the alternatives in order; the
//   first one that reads wins, else "data did not match any variant of
//   untagged enum MessageContent" (the attempts' own errors are dropped).
//   Written as the alternative it holds.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "common/json/buffered.h"
#include "common/json/record.h"

namespace zazava::json {

struct TaggedVariant {
  std::string_view tag;   // the member's value that selects the variant
  std::string_view name;  // for messages: "struct variant Union::Name"
};

template <class T>
struct TaggedTraits;

template <class T>
struct UntaggedTraits;

namespace detail {

template <class... Ts>
std::variant<Ts...> variant_base(const std::variant<Ts...>&);

template <class T>
using VariantBase = decltype(variant_base(std::declval<const T&>()));

template <class Source>
constexpr bool accepts_variant_index() {
  if constexpr (requires { Source::accepts_variant_index; }) {
    return Source::accepts_variant_index;
  } else {
    return false;
  }
}

}  // namespace detail

template <class T>
concept HasTaggedTraits = requires {
  TaggedTraits<T>::name;
  TaggedTraits<T>::tag;
  TaggedTraits<T>::variants;
};

template <class T>
concept HasUntaggedTraits = requires {
  UntaggedTraits<T>::name;
};

template <HasTaggedTraits T>
struct Codec<T> {
  using Traits = TaggedTraits<T>;
  using Base = detail::VariantBase<T>;
  static constexpr std::size_t kCount = std::variant_size_v<Base>;
  static_assert(Traits::variants.size() == kCount, "one TaggedVariant per alternative");

  template <class Source>
  static bool read(Source& source, T& out) {
    Kind kind{};
    if (!source.peek_kind(kind)) return false;
    std::size_t index = 0;
    BufferedValue fields;
    fields.kind = kind;
    if (kind == Kind::object) {
      if (!read_object(source, index, fields)) return false;
    } else if (kind == Kind::array) {
      if (!read_array(source, index, fields)) return false;
    } else {
      return source.fail_invalid_type("internally tagged enum " + std::string(Traits::name));
    }
    BufferedSource field_source(fields);
    if (!read_variant(field_source, out, index, std::make_index_sequence<kCount>{})) {
      return source.fail(field_source.error());
    }
    return true;
  }

  template <class Writer>
  static void write(Writer& writer, const T& value) {
    const Base& base = value;
    std::visit(
        [&](const auto& alternative) {
          writer.begin_object();
          writer.key(Traits::tag);
          writer.string(Traits::variants[base.index()].tag);
          detail::write_fields(writer, alternative);
          writer.end_object();
        },
        base);
  }

 private:
  template <class Source>
  static bool read_object(Source& source, std::size_t& index, BufferedValue& fields) {
    if (!source.begin_object()) return false;
    bool have_tag = false;
    while (true) {
      bool more = false;
      std::string key;
      if (!source.next_key(key, more)) return false;
      if (!more) break;
      if (key == Traits::tag) {
        if (have_tag) return source.fail(duplicate_field(Traits::tag));
        if (!read_tag(source, index)) return false;
        have_tag = true;
        continue;
      }
      fields.members.push_back(BufferedMember{std::move(key), {}});
      if (!Codec<BufferedValue>::read(source, fields.members.back().value)) return false;
    }
    if (!have_tag) return source.fail(missing_field(Traits::tag));
    return true;
  }

  template <class Source>
  static bool read_array(Source& source, std::size_t& index, BufferedValue& fields) {
    if (!source.begin_array()) return false;
    bool more = false;
    if (!source.next_element(more)) return false;
    if (!more) return source.fail(missing_field(Traits::tag));
    if (!read_tag(source, index)) return false;
    while (true) {
      if (!source.next_element(more)) return false;
      if (!more) return true;
      fields.elements.emplace_back();
      if (!Codec<BufferedValue>::read(source, fields.elements.back())) return false;
    }
  }

  template <class Source>
  static bool read_tag(Source& source, std::size_t& index) {
    Kind kind{};
    if (!source.peek_kind(kind)) return false;
    if (kind == Kind::string) {
      std::string tag;
      if (!source.read_string(tag)) return false;
      std::array<std::string_view, kCount> tags{};
      for (std::size_t i = 0; i < kCount; ++i) {
        tags[i] = Traits::variants[i].tag;
        if (tags[i] == tag) {
          index = i;
          return true;
        }
      }
      return source.fail(unknown_variant(tag, tags));
    }
    if constexpr (detail::accepts_variant_index<Source>()) {
      if (kind == Kind::number) {
        Number number;
        if (!source.read_number(number)) return false;
        if (number.kind != Number::Kind::unsigned_integer) {
          return source.fail(invalid_type(number.describe(), "variant identifier"));
        }
        if (number.u >= kCount) {
          return source.fail(
              invalid_value(number.describe(), "variant index 0 <= i < " + std::to_string(kCount)));
        }
        index = static_cast<std::size_t>(number.u);
        return true;
      }
    }
    return source.fail_invalid_type("variant identifier");
  }

  template <std::size_t... I>
  static bool read_variant(BufferedSource& source, T& out, std::size_t index,
                           std::index_sequence<I...>) {
    bool ok = false;
    ((index == I ? (ok = read_alternative<I>(source, out), true) : false) || ...);
    return ok;
  }

  template <std::size_t I>
  static bool read_alternative(BufferedSource& source, T& out) {
    using Alternative = std::variant_alternative_t<I, Base>;
    Kind kind{};
    if (!source.peek_kind(kind)) return false;
    const std::string expected = "struct variant " + std::string(Traits::name) +
                                 "::" + std::string(Traits::variants[I].name);
    Alternative alternative{};
    if (!detail::read_record_body(source, alternative, kind, expected)) return false;
    static_cast<Base&>(out).template emplace<I>(std::move(alternative));
    return true;
  }
};

template <HasUntaggedTraits T>
struct Codec<T> {
  using Base = detail::VariantBase<T>;
  static constexpr std::size_t kCount = std::variant_size_v<Base>;

  template <class Source>
  static bool read(Source& source, T& out) {
    BufferedValue buffered;
    if (!Codec<BufferedValue>::read(source, buffered)) return false;
    if (read_first(buffered, out, std::make_index_sequence<kCount>{})) return true;
    return source.fail("data did not match any variant of untagged enum " +
                       std::string(UntaggedTraits<T>::name));
  }

  template <class Writer>
  static void write(Writer& writer, const T& value) {
    std::visit(
        [&](const auto& alternative) {
          Codec<std::remove_cvref_t<decltype(alternative)>>::write(writer, alternative);
        },
        static_cast<const Base&>(value));
  }

 private:
  template <std::size_t... I>
  static bool read_first(const BufferedValue& buffered, T& out, std::index_sequence<I...>) {
    return (read_as<I>(buffered, out) || ...);
  }

  template <std::size_t I>
  static bool read_as(const BufferedValue& buffered, T& out) {
    using Alternative = std::variant_alternative_t<I, Base>;
    BufferedSource source(buffered);
    Alternative alternative{};
    if (!Codec<Alternative>::read(source, alternative)) return false;
    static_cast<Base&>(out).template emplace<I>(std::move(alternative));
    return true;
  }
};

}  // namespace zazava::json
