#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <boost/json/value.hpp>

#include "common/json/kind.h"
#include "common/json/number.h"

namespace zazava::json {

// Reads records from a JSON value already in memory (command arguments,
// members of larger values). Same steps as TextSource; failures carry no
// text position. Object members are visited in ascending byte order of their
// names, whatever order the value holds them in; a name occurs once.
class ValueSource {
 public:
  // The tag of a tagged union must be a string here, never a variant index.
  static constexpr bool accepts_variant_index = false;

  explicit ValueSource(const boost::json::value& root) : current_(&root) {}

  bool peek_kind(Kind& kind);
  bool read_null();
  bool read_bool(bool& out);
  bool read_number(Number& out);
  bool read_string(std::string& out);
  bool read_any(boost::json::value& out);
  bool skip_value();

  bool begin_array();
  bool next_element(bool& more);
  bool begin_object();
  bool next_key(std::string& key, bool& more);
  // An enum in the form {"name": null}: the single member's name; the caller
  // reads its value and then calls end_enum_map().
  bool read_enum_map_key(std::string& key);
  bool end_enum_map();

  bool fail_extra_elements(std::size_t read);
  bool finish() { return !failed_; }

  bool fail(std::string message);
  bool fail_invalid_type(std::string_view expected);
  bool fail_not_a_variant(std::string_view enum_name);

  bool failed() const { return failed_; }
  const std::string& error() const { return error_; }

 private:
  struct Frame {
    const boost::json::array* array = nullptr;
    std::vector<const boost::json::key_value_pair*> members;  // sorted by key
    std::size_t next = 0;
  };
  bool take(const boost::json::value*& value);
  std::string describe(const boost::json::value& value) const;

  // The value the next read takes; null when it was taken already.
  const boost::json::value* current_;
  std::vector<Frame> frames_;
  bool failed_ = false;
  std::string error_;
};

}  // namespace zazava::json
