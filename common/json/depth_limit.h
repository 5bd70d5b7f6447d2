#pragma once

#include <boost/json/parse_options.hpp>

#include <cstddef>

namespace zazava::json {

// How many levels arrays and objects may nest in a document read here: a
// document 128 levels deep is refused, by the record reader (stored
// documents are held to that bound) and by Boost.JSON readers alike. The
// agent's requests carry tool outputs whose JSON nests well past Boost.JSON's
// default of 32; a bound still keeps a hostile document from exhausting the
// stack.
inline constexpr std::size_t kMaxNestingDepth = 127;

// Options for boost::json::parse and boost::json::parser with that bound.
inline boost::json::parse_options bounded_parse_options() {
  boost::json::parse_options options;
  options.max_depth = kMaxNestingDepth;
  return options;
}

}  // namespace zazava::json
