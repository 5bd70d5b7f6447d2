#pragma once

// A JSON document and the reader's verdict on it, for table tests.

#include <string_view>

#include <gtest/gtest.h>
#include <boost/json/parse.hpp>

#include "common/json/record.h"

namespace zelm::chat::testing {

struct ReadCase {
  std::string_view json;
  std::string_view error;  // empty: the document reads
};

template <class T>
void expect_text_reads(const ReadCase& c) {
  const auto result = zazava::json::from_json<T>(c.json);
  if (c.error.empty()) {
    EXPECT_TRUE(result.has_value()) << c.json << "\n  " << result.error();
  } else {
    ASSERT_FALSE(result.has_value()) << c.json;
    EXPECT_EQ(result.error(), c.error) << c.json;
  }
}

template <class T>
void expect_value_reads(const ReadCase& c) {
  const auto result = zazava::json::from_value<T>(boost::json::parse(c.json));
  if (c.error.empty()) {
    EXPECT_TRUE(result.has_value()) << c.json << "\n  " << result.error();
  } else {
    ASSERT_FALSE(result.has_value()) << c.json;
    EXPECT_EQ(result.error(), c.error) << c.json;
  }
}

}  // namespace zelm::chat::testing

#include <expected>
#include <string>

#include "common/json/buffered.h"

namespace zelm::chat::testing {

// Reads T the way it is read inside an untagged union: from the value
// buffered out of the text.
template <class T>
std::expected<T, std::string> from_buffered(std::string_view json) {
  zazava::json::BufferedValue buffered;
  zazava::json::TextSource text(json);
  if (!zazava::json::Codec<zazava::json::BufferedValue>::read(text, buffered)) {
    return std::unexpected(text.error());
  }
  zazava::json::BufferedSource source(buffered);
  T out{};
  if (!zazava::json::Codec<T>::read(source, out)) return std::unexpected(source.error());
  return out;
}

}  // namespace zelm::chat::testing
