#include "common/json/union.h"

#include <gtest/gtest.h>
#include <boost/json/parse.hpp>

namespace zazava::json {
namespace {

// A small union tagged by "kind", a union that is either a caption or a list
// of shapes, and records whose array form must hold every position.
struct Circle {
  std::uint32_t radius = 0;
};

struct Rect {
  std::uint32_t width = 0;
  std::optional<std::uint32_t> height;
};

struct Shape : std::variant<Circle, Rect> {
  using variant::variant;
};

struct Drawing : std::variant<std::string, std::vector<Shape>> {
  using variant::variant;
};

struct Pair {
  std::string first;
  std::optional<std::string> second;
};

struct Single {
  std::optional<bool> flag;
};

enum class Light { red, green };

struct Signal {
  Light light = Light::red;
};

}  // namespace

template <>
struct RecordTraits<Circle> {
  static constexpr std::string_view name = "Circle";
  static constexpr auto fields = std::tuple{field("radius", &Circle::radius).required()};
};

template <>
struct RecordTraits<Rect> {
  static constexpr std::string_view name = "Rect";
  static constexpr auto fields = std::tuple{field("width", &Rect::width).required(),
                                            field("height", &Rect::height).skip_if_absent()};
};

template <>
struct TaggedTraits<Shape> {
  static constexpr std::string_view name = "Shape";
  static constexpr std::string_view tag = "kind";
  static constexpr std::array variants{TaggedVariant{"circle", "Circle"},
                                       TaggedVariant{"rect", "Rect"}};
};

template <>
struct UntaggedTraits<Drawing> {
  static constexpr std::string_view name = "Drawing";
};

template <>
struct RecordTraits<Pair> {
  static constexpr std::string_view name = "Pair";
  static constexpr bool all_positions_required = true;
  static constexpr auto fields =
      std::tuple{field("first", &Pair::first).required(), field("second", &Pair::second)};
};

template <>
struct RecordTraits<Single> {
  static constexpr std::string_view name = "Single";
  static constexpr bool all_positions_required = true;
  static constexpr auto fields = std::tuple{field("flag", &Single::flag)};
};

template <>
struct EnumTraits<Light> {
  static constexpr std::array names{std::pair{Light::red, std::string_view("red")},
                                    std::pair{Light::green, std::string_view("green")}};
};

template <>
struct RecordTraits<Signal> {
  static constexpr std::string_view name = "Signal";
  static constexpr auto fields = std::tuple{field("light", &Signal::light).required()};
};

namespace {

struct Case {
  std::string_view json;
  std::string_view error;  // empty: reads
};

void expect_text(const Case& c, const auto& result) {
  if (c.error.empty()) {
    EXPECT_TRUE(result.has_value()) << c.json << ": " << result.error();
  } else {
    ASSERT_FALSE(result.has_value()) << c.json;
    EXPECT_EQ(result.error(), c.error) << c.json;
  }
}

TEST(TaggedUnionTest, ReadsTheTagWhereverItStandsAndReportsItsFaults) {
  const Case cases[] = {
      {R"({"radius":3,"kind":"circle"})", ""},
      {R"({"kind":"rect","width":1,"extra":[{"x":[]}]})", ""},
      {R"({"radius":3})", "missing field `kind` at line 1 column 12"},
      {R"({"kind":"circle","kind":"circle","radius":1})",
       "duplicate field `kind` at line 1 column 23"},
      {R"({"kind":"Circle","radius":1})",
       "unknown variant `Circle`, expected `circle` or `rect` at line 1 column 16"},
      {R"({"kind":0,"radius":1})",
       "invalid type: integer `0`, expected variant identifier at line 1 column 9"},
      {R"({"kind":"circle"})", "missing field `radius` at line 1 column 17"},
      {R"({"kind":"circle","radius":1,"radius":2})",
       "duplicate field `radius` at line 1 column 39"},
      {R"({"kind":"circle","radius":-1})",
       "invalid value: integer `-1`, expected u32 at line 1 column 29"},
      {R"(["rect",4,null])", ""},
      {R"(["rect",4])", ""},
      {R"(["circle"])",
       "invalid length 0, expected struct variant Shape::Circle with 1 element at line 1 column "
       "10"},
      {R"(["circle",1,2])", "invalid length 2, expected 1 element in sequence at line 1 column 14"},
      {R"(["rect",1,2,3])",
       "invalid length 3, expected 2 elements in sequence at line 1 column 14"},
      {R"([])", "missing field `kind` at line 1 column 2"},
      {R"("circle")",
       "invalid type: string \"circle\", expected internally tagged enum Shape at line 1 column 8"},
      {R"({"kind":"circle","radius":1,})", "trailing comma at line 1 column 29"},
  };
  for (const auto& c : cases)
    expect_text(c, from_json<Shape>(c.json));

  const auto rect = from_json<Shape>(R"({"height":2,"kind":"rect","width":1})");
  ASSERT_TRUE(rect) << rect.error();
  ASSERT_TRUE(std::holds_alternative<Rect>(*rect));
  EXPECT_EQ(std::get<Rect>(*rect).width, 1u);
  EXPECT_EQ(std::get<Rect>(*rect).height, 2u);
}

TEST(TaggedUnionTest, ValueTreesNeedStringTagsAndBufferedValuesAlsoTakeIndexes) {
  EXPECT_EQ(from_value<Shape>(boost::json::parse(R"({"kind":1,"width":1})")).error(),
            "invalid type: integer `1`, expected variant identifier");
  EXPECT_EQ(from_value<Shape>(boost::json::parse(R"({"width":1})")).error(),
            "missing field `kind`");
  // Inside an untagged union the shapes are read from the buffered value.
  const auto by_index = from_json<Drawing>(R"([{"kind":1,"width":5}])");
  ASSERT_TRUE(by_index) << by_index.error();
  EXPECT_EQ(std::get<Rect>(std::get<std::vector<Shape>>(*by_index)[0]).width, 5u);

  BufferedValue buffered;
  TextSource text(R"({"kind":2,"width":5})");
  ASSERT_TRUE(Codec<BufferedValue>::read(text, buffered));
  BufferedSource source(buffered);
  Shape shape;
  EXPECT_FALSE(Codec<Shape>::read(source, shape));
  EXPECT_EQ(source.error(), "invalid value: integer `2`, expected variant index 0 <= i < 2");
}

TEST(TaggedUnionTest, WritesTheTagFirst) {
  EXPECT_EQ(to_json(Shape{Rect{3, std::nullopt}}), R"({"kind":"rect","width":3})");
  EXPECT_EQ(to_json(Shape{Circle{1}}), R"({"kind":"circle","radius":1})");
  EXPECT_EQ(to_json(Drawing{std::string("hi")}), R"("hi")");
}

TEST(UntaggedUnionTest, TriesTheAlternativesInOrderAndDropsTheirErrors) {
  const Case cases[] = {
      {R"("a caption")", ""},
      {R"([])", ""},
      {R"([{"kind":"circle","radius":2}])", ""},
      {R"(5)", "data did not match any variant of untagged enum Drawing at line 1 column 1"},
      {R"([{"kind":"circle"}])",
       "data did not match any variant of untagged enum Drawing at line 1 column 19"},
      {R"({"kind":"circle","radius":2})",
       "data did not match any variant of untagged enum Drawing at line 1 column 28"},
      {R"([1,)", "EOF while parsing a value at line 1 column 3"},
  };
  for (const auto& c : cases)
    expect_text(c, from_json<Drawing>(c.json));
  EXPECT_EQ(from_value<Drawing>(boost::json::parse("true")).error(),
            "data did not match any variant of untagged enum Drawing");
}

TEST(RecordPositionsTest, EveryPositionMustBeThereWhenTheRecordSaysSo) {
  const Case cases[] = {
      {R"(["a",null])", ""},
      {R"(["a"])", "invalid length 1, expected struct Pair with 2 elements at line 1 column 5"},
      {R"([])", "invalid length 0, expected struct Single with 1 element at line 1 column 2"},
  };
  expect_text(cases[0], from_json<Pair>(cases[0].json));
  expect_text(cases[1], from_json<Pair>(cases[1].json));
  expect_text(cases[2], from_json<Single>(cases[2].json));
  EXPECT_EQ(from_value<Single>(boost::json::parse("[true,false]")).error(),
            "invalid length 2, expected fewer elements in array");
}

TEST(EnumMapFormTest, AcceptsASingleMemberHoldingNull) {
  const Case text_cases[] = {
      {R"({"light":{"green":null}})", ""},
      {R"({"light":{"blue":null}})",
       "unknown variant `blue`, expected `red` or `green` at line 1 column 16"},
      {R"({"light":{"green":1}})", "invalid type: integer `1`, expected unit at line 1 column 19"},
      {R"({"light":{}})", "expected value at line 1 column 11"},
      {R"({"light":{"red":null,"green":null}})", "expected value at line 1 column 20"},
      {R"({"light":null})", "expected value at line 1 column 10"},
  };
  for (const auto& c : text_cases)
    expect_text(c, from_json<Signal>(c.json));
  EXPECT_EQ(from_json<Signal>(R"({"light":{"green":null}})")->light, Light::green);

  const Case value_cases[] = {
      {R"({"light":{"green":null}})", ""},
      {R"({"light":{}})", "invalid value: map, expected map with a single key"},
      {R"({"light":{"red":null,"green":null}})",
       "invalid value: map, expected map with a single key"},
      {R"({"light":1})", "invalid type: integer `1`, expected string or map"},
  };
  for (const auto& c : value_cases)
    expect_text(c, from_value<Signal>(boost::json::parse(c.json)));
}

}  // namespace
}  // namespace zazava::json
