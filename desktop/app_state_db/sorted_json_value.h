#pragma once

// Field codec for free-form JSON values inside stored records: read as they
// come, written with the members of every object inside in ascending byte
// order of their names, so a value that arrived in another order is stored
// in one canonical form. Use it for boost::json::value members and for
// optional and vector wrappers of them:
//   field<SortedJsonValue<std::vector<boost::json::value>>>("messageQueue", ...)

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

#include <boost/json/value.hpp>

#include "common/json/codec.h"

namespace zazava::app_state {

template <class T>
struct SortedJsonValue;

template <>
struct SortedJsonValue<boost::json::value> {
  template <class Source>
  static bool read(Source& source, boost::json::value& out) {
    return json::Codec<boost::json::value>::read(source, out);
  }

  template <class Writer>
  static void write(Writer& writer, const boost::json::value& value) {
    if (value.is_array()) {
      writer.begin_array();
      for (const auto& element : value.get_array())
        write(writer, element);
      writer.end_array();
      return;
    }
    if (!value.is_object()) {
      writer.any(value);
      return;
    }
    const auto& object = value.get_object();
    std::vector<const boost::json::key_value_pair*> members;
    members.reserve(object.size());
    for (const auto& member : object)
      members.push_back(&member);
    // std::string_view compares as unsigned bytes.
    std::ranges::sort(members, {}, [](const boost::json::key_value_pair* member) {
      return std::string_view(member->key());
    });
    writer.begin_object();
    for (const auto* member : members) {
      writer.key(member->key());
      write(writer, member->value());
    }
    writer.end_object();
  }
};

template <>
struct SortedJsonValue<boost::json::object> {
  template <class Source>
  static bool read(Source& source, boost::json::object& out) {
    return json::Codec<boost::json::object>::read(source, out);
  }
  template <class Writer>
  static void write(Writer& writer, const boost::json::object& value) {
    SortedJsonValue<boost::json::value>::write(writer, boost::json::value(value));
  }
};

template <class T>
struct SortedJsonValue<std::optional<T>> {
  template <class Source>
  static bool read(Source& source, std::optional<T>& out) {
    return json::Codec<std::optional<T>>::read(source, out);
  }
  template <class Writer>
  static void write(Writer& writer, const std::optional<T>& value) {
    if (value) {
      SortedJsonValue<T>::write(writer, *value);
    } else {
      writer.null();
    }
  }
};

template <class T>
struct SortedJsonValue<std::vector<T>> {
  template <class Source>
  static bool read(Source& source, std::vector<T>& out) {
    return json::Codec<std::vector<T>>::read(source, out);
  }
  template <class Writer>
  static void write(Writer& writer, const std::vector<T>& value) {
    writer.begin_array();
    for (const auto& element : value)
      SortedJsonValue<T>::write(writer, element);
    writer.end_array();
  }
};

}  // namespace zazava::app_state
