#pragma once

// A YAML document as a tree of nodes, parsed in full before any record is
// read (so syntax errors anywhere are found first). Keeps what the typed
// reader needs and a generic YAML tree loses: plain versus quoted scalars,
// tags, a value written as nothing versus an explicit null, duplicate keys
// in document order, aliases as references, and each node's place.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zelm::config {

inline constexpr std::size_t kYamlNestingLimit = 128;

struct YamlMark {
  std::size_t pos = 0;  // byte offset
  std::size_t line = 1;
  std::size_t column = 1;
};

// A reference to a node; `via_alias` when it was reached through `*name`.
struct YamlRef {
  std::size_t index = 0;
  bool via_alias = false;
};

struct YamlNode {
  enum class Kind {
    kNothing,  // a key or item written with no value at all
    kNull,     // an untagged plain ~, null, Null or NULL
    kScalar,   // any other scalar (also a tagged empty one)
    kSequence,
    kMapping,
  };
  Kind kind = Kind::kNothing;
  // "" when untagged; otherwise the tag as written, such as "!fixed_window".
  std::string tag;
  bool plain = true;                                 // scalars: not quoted
  std::string text;                                  // scalars (and the spelling of kNull)
  std::vector<YamlRef> items;                        // sequences
  std::vector<std::pair<YamlRef, YamlRef>> entries;  // mappings, in document order
  YamlMark mark;
};

struct YamlDocument {
  std::vector<YamlNode> nodes;
  YamlRef root;
  std::size_t event_count = 0;

  const YamlNode& at(YamlRef ref) const { return nodes[ref.index]; }
};

struct YamlSyntaxError {
  std::string message;
  YamlMark mark;
  bool has_mark = false;
};

// Parses exactly one document. No document at all fails with "EOF while
// parsing a value"; a second one with "deserializing from YAML containing
// more than one document is not supported"; nesting deeper than 128 levels
// with "recursion limit exceeded"; an alias without its anchor with
// "unknown anchor". Other syntax errors carry yaml-cpp's own text.
std::expected<YamlDocument, YamlSyntaxError> parse_yaml_document(std::string_view text);

}  // namespace zelm::config
