#include "common/json/writer.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>
#include <boost/json/parse.hpp>

#include "common/json/error_text.h"

namespace zazava::json {
namespace {

TEST(WriterTest, EscapesOnlyWhatJsonRequires) {
  TextWriter writer;
  writer.string("a\"b\\c\n\t\x01\x1f/é\x7f");
  EXPECT_EQ(writer.text(), "\"a\\\"b\\\\c\\n\\t\\u0001\\u001f/é\x7f\"");
}

TEST(WriterTest, FormatsDoublesShortestWithAFractionOrExponent) {
  struct Case {
    double value;
    std::string_view text;
  };
  const Case cases[] = {{1.0, "1.0"},
                        {0.1, "0.1"},
                        {-2.5, "-2.5"},
                        {1e15, "1000000000000000.0"},
                        {1e16, "1e+16"},
                        {1.5e-7, "1.5e-7"},
                        {0.000001, "1e-6"},
                        {0.00001, "0.00001"},
                        {0.0, "0.0"},
                        {-0.0, "-0.0"},
                        {5e-324, "5e-324"},
                        {1.7976931348623157e308, "1.7976931348623157e+308"},
                        {123456.789, "123456.789"},
                        {std::numeric_limits<double>::infinity(), "null"},
                        {std::nan(""), "null"}};
  for (const auto& c : cases)
    EXPECT_EQ(format_double(c.value), c.text) << c.value;
}

TEST(WriterTest, PrettyStyleIndentsAndKeepsEmptyContainersShort) {
  TextWriter writer(TextWriter::Style::pretty);
  writer.begin_object();
  writer.key("a");
  writer.begin_array();
  writer.integer(1);
  writer.begin_object();
  writer.end_object();
  writer.end_array();
  writer.key("b");
  writer.begin_array();
  writer.end_array();
  writer.end_object();
  EXPECT_EQ(writer.text(), "{\n  \"a\": [\n    1,\n    {}\n  ],\n  \"b\": []\n}");
}

TEST(WriterTest, AnyValueWritesInItsOwnMemberOrder) {
  const auto value = boost::json::parse(R"({"z":[1,-2,3.5,true,null],"a":{"k":"v"}})");
  TextWriter writer;
  writer.any(value);
  EXPECT_EQ(writer.text(), R"({"z":[1,-2,3.5,true,null],"a":{"k":"v"}})");
}

}  // namespace
}  // namespace zazava::json
