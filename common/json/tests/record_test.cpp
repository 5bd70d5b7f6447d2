#include "common/json/record.h"

#include <gtest/gtest.h>
#include <boost/json/parse.hpp>

namespace zazava::json {
namespace {

// Small records shaped like the stored documents: a versioned store of
// entries, an entry with required members, and a store that refuses
// members it does not define.
struct Entry {
  std::string workspace_id;
  std::uint64_t updated_at = 0;
  std::vector<std::string> threads;
};

struct Store {
  std::uint32_t version = 1;
  std::vector<Entry> entries;
  std::uint64_t updated_at = 0;
  std::optional<std::string> active_id;
};

struct StrictStore {
  std::uint64_t revision = 0;
  std::vector<std::uint32_t> entries;
};

// A defaulted field between two required ones.
struct KeyEntry {
  std::string id;
  std::optional<std::string> label;
  std::string secret;
  bool enabled = false;
};

enum class Mode { read_only, full_access, legacy };

struct Tab {
  std::string id;
  Mode mode = Mode::read_only;
  std::optional<std::string> title;
  std::vector<std::string> tags;
  double zoom = 1.0;
  std::int32_t offset = 0;
};

}  // namespace

template <>
struct RecordTraits<Entry> {
  static constexpr std::string_view name = "EntryRecord";
  static constexpr auto fields = std::tuple{field("workspaceId", &Entry::workspace_id).required(),
                                            field("updatedAt", &Entry::updated_at).required(),
                                            field("threads", &Entry::threads)};
};

template <>
struct RecordTraits<Store> {
  static constexpr std::string_view name = "StoreRecord";
  static constexpr auto fields =
      std::tuple{field("version", &Store::version), field("entries", &Store::entries),
                 field("updatedAt", &Store::updated_at), field("activeId", &Store::active_id)};
};

template <>
struct RecordTraits<StrictStore> {
  static constexpr std::string_view name = "StrictStore";
  static constexpr bool deny_unknown_fields = true;
  static constexpr auto fields = std::tuple{field("revision", &StrictStore::revision),
                                            field("entries", &StrictStore::entries)};
};

template <>
struct RecordTraits<KeyEntry> {
  static constexpr std::string_view name = "KeyEntry";
  static constexpr auto fields = std::tuple{
      field("id", &KeyEntry::id).required(), field("label", &KeyEntry::label),
      field("secret", &KeyEntry::secret).required(), field("enabled", &KeyEntry::enabled)};
};

template <>
struct EnumTraits<Mode> {
  static constexpr std::array names{std::pair{Mode::read_only, std::string_view("read-only")},
                                    std::pair{Mode::full_access, std::string_view("full-access")}};
};

template <>
struct RecordTraits<Tab> {
  static constexpr std::string_view name = "Tab";
  static constexpr auto fields =
      std::tuple{field("id", &Tab::id),
                 field("mode", &Tab::mode),
                 field("title", &Tab::title).skip_if_absent(),
                 field("tags", &Tab::tags).alias("labels").skip_if_empty(),
                 field("zoom", &Tab::zoom),
                 field("offset", &Tab::offset)};
};

namespace {

struct ReadCase {
  std::string_view text;
  std::string_view error;  // empty: reads
};

class StoreReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(StoreReadTest, ReadsOrFailsWithTheReaderMessage) {
  const auto& param = GetParam();
  const auto result = from_json<Store>(param.text);
  if (param.error.empty()) {
    EXPECT_TRUE(result.has_value()) << result.error();
  } else {
    ASSERT_FALSE(result.has_value()) << param.text;
    EXPECT_EQ(result.error(), param.error) << param.text;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Documents, StoreReadTest,
    ::testing::Values(
        ReadCase{R"({})", ""}, ReadCase{R"([])", ""}, ReadCase{" {\"version\":7} \n", ""},
        ReadCase{R"({"version":4294967295})", ""},
        ReadCase{R"({"version":-1})",
                 "invalid value: integer `-1`, expected u32 at line 1 column 13"},
        ReadCase{R"({"version":1.0})",
                 "invalid type: floating point `1.0`, expected u32 at line 1 column 14"},
        ReadCase{R"({"version":1e0})",
                 "invalid type: floating point `1.0`, expected u32 at line 1 column 14"},
        ReadCase{R"({"version":4294967296})",
                 "invalid value: integer `4294967296`, expected u32 at line 1 column 21"},
        ReadCase{R"({"version":"1"})",
                 "invalid type: string \"1\", expected u32 at line 1 column 14"},
        ReadCase{R"({"version":null})", "invalid type: null, expected u32 at line 1 column 15"},
        ReadCase{R"({"updatedAt":18446744073709551615})", ""},
        ReadCase{R"({"updatedAt":18446744073709551616})",
                 "invalid type: floating point `1.8446744073709552e+19`, expected u64 at line 1 "
                 "column 33"},
        ReadCase{R"({"version":1,"version":1})", "duplicate field `version` at line 1 column 22"},
        ReadCase{R"({"x":{"a":[[{"b":[]}],null,1.5e3,"s"]},"version":2})", ""},
        ReadCase{R"({"entries":null})",
                 "invalid type: null, expected a sequence at line 1 column 15"},
        ReadCase{R"({"entries":[{"workspaceId":"w","updatedAt":1},{"workspaceId":"v"}]})",
                 "missing field `updatedAt` at line 1 column 65"},
        ReadCase{R"({"activeId":null})", ""},
        ReadCase{R"("store")",
                 "invalid type: string \"store\", expected struct StoreRecord at line 1 column 7"},
        ReadCase{R"(5)",
                 "invalid type: integer `5`, expected struct StoreRecord at line 1 column 1"},
        ReadCase{R"({} {})", "trailing characters at line 1 column 4"},
        ReadCase{R"({}x)", "trailing characters at line 1 column 3"},
        ReadCase{"", "EOF while parsing a value at line 1 column 0"},
        ReadCase{"   ", "EOF while parsing a value at line 1 column 3"},
        ReadCase{R"({"version":1)", "EOF while parsing an object at line 1 column 12"},
        ReadCase{R"([1,[],0,null,5])", "trailing characters at line 1 column 14"},
        ReadCase{"{\n  \"version\": true\n}",
                 "invalid type: boolean `true`, expected u32 at line 2 column 17"}));

TEST(RecordReadTest, KeepsValuesAndDefaultsOfTheObjectAndPositionalForms) {
  const auto object = from_json<Store>(
      R"({"updatedAt":9,"entries":[{"threads":["a"],"updatedAt":3,"workspaceId":"w"}],"activeId":"p"})");
  ASSERT_TRUE(object) << object.error();
  EXPECT_EQ(object->version, 1u);
  EXPECT_EQ(object->updated_at, 9u);
  ASSERT_EQ(object->entries.size(), 1u);
  EXPECT_EQ(object->entries[0].workspace_id, "w");
  EXPECT_EQ(object->entries[0].threads, std::vector<std::string>{"a"});
  EXPECT_EQ(object->active_id, "p");

  const auto positional = from_json<Store>(R"([3,[["w",4]]])");
  ASSERT_TRUE(positional) << positional.error();
  EXPECT_EQ(positional->version, 3u);
  EXPECT_EQ(positional->entries[0].updated_at, 4u);
  EXPECT_EQ(positional->updated_at, 0u);
  EXPECT_FALSE(positional->active_id);
}

TEST(RecordReadTest, RefusesUnknownMembersWhereTheRecordSaysSo) {
  EXPECT_EQ(from_json<StrictStore>(R"({"revision":3,"entries":[],"updatedAt":5})").error(),
            "unknown field `updatedAt`, expected `revision` or `entries` at line 1 column 38");
  const auto ok = from_json<StrictStore>(R"({"revision":3,"entries":[]})");
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->revision, 3u);
  EXPECT_EQ(from_value<StrictStore>(boost::json::parse(R"({"revision":1,"x":2})")).error(),
            "unknown field `x`, expected `revision` or `entries`");
}

TEST(RecordReadTest, PositionalEntriesFromAValueCountTheirElements) {
  struct Case {
    std::string_view value;
    std::string_view error;
  };
  const Case cases[] = {
      {R"(["w"])", "invalid length 1, expected struct EntryRecord with 3 elements"},
      {R"([])", "invalid length 0, expected struct EntryRecord with 3 elements"},
      {R"(["w",5])", ""},
      {R"(["w",5,["t"]])", ""},
      {R"(["w",5,[],1])", "invalid length 4, expected fewer elements in array"},
      {R"(7)", "invalid type: integer `7`, expected struct EntryRecord"},
  };
  for (const auto& c : cases) {
    const auto result = from_value<Entry>(boost::json::parse(c.value));
    if (c.error.empty()) {
      ASSERT_TRUE(result) << c.value << ": " << result.error();
      EXPECT_EQ(result->workspace_id, "w");
      EXPECT_EQ(result->updated_at, 5u);
    } else {
      ASSERT_FALSE(result) << c.value;
      EXPECT_EQ(result.error(), c.error) << c.value;
    }
  }
  EXPECT_EQ(from_json<Entry>(R"(["w",5,[],1])").error(), "trailing characters at line 1 column 11");
}

TEST(RecordReadTest, RefusedNamesFailRightBehindTheNameBeforeItsColon) {
  // The text ends after the repeated name: the repetition is the error, not
  // the missing colon or value.
  EXPECT_EQ(from_json<Store>(R"({"version":1,"version")").error(),
            "duplicate field `version` at line 1 column 22");
  EXPECT_EQ(from_json<Store>(R"({"version" 1})").error(), "expected `:` at line 1 column 12");
  EXPECT_EQ(from_json<Store>(R"({"version")").error(),
            "EOF while parsing an object at line 1 column 10");
  EXPECT_EQ(from_json<Store>(R"({"other" : [1, {"a" :2}], "version" : 3})")->version, 3u);
}

TEST(RecordReadTest, ShortArraysNameThePositionOfTheFirstMissingRequiredField) {
  // A missing defaulted field is filled; the count in the error is the
  // position of the first required field the array does not reach.
  for (const auto* text : {R"(["k"])", R"(["k","l"])"}) {
    EXPECT_EQ(from_value<KeyEntry>(boost::json::parse(text)).error(),
              "invalid length 2, expected struct KeyEntry with 4 elements")
        << text;
  }
  EXPECT_EQ(from_json<KeyEntry>("[]").error(),
            "invalid length 0, expected struct KeyEntry with 4 elements at line 1 column 2");
  const auto three = from_json<KeyEntry>(R"(["k",null,"s"])");
  ASSERT_TRUE(three) << three.error();
  EXPECT_FALSE(three->label);
  EXPECT_FALSE(three->enabled);
}

TEST(RecordReadTest, ValueMembersAreVisitedInByteOrder) {
  // "enabled" sorts before "id"; a refusing record names the first unknown
  // member in that order, not in the order of the text.
  EXPECT_EQ(from_value<StrictStore>(boost::json::parse(R"({"zeta":1,"alpha":2})")).error(),
            "unknown field `alpha`, expected `revision` or `entries`");
}

TEST(RecordReadTest, NestingDepthIsLimitedForReadValuesOnly) {
  auto nested = [](int levels, std::string_view inner) {
    return std::string(static_cast<std::size_t>(levels), '[') + std::string(inner) +
           std::string(static_cast<std::size_t>(levels), ']');
  };
  // The document's own object is the first level.
  const auto deep_ok = "{\"x\":" + nested(126, "") + "}";
  EXPECT_TRUE(from_json<boost::json::value>(deep_ok));
  const auto too_deep = "{\"x\":" + nested(127, "") + "}";
  const auto failure = from_json<boost::json::value>(too_deep);
  ASSERT_FALSE(failure);
  EXPECT_EQ(failure.error(), "recursion limit exceeded at line 1 column 132");
  const auto ignored = "{\"ignored\":" + nested(200, "{\"a\":[1,2]}") + ",\"version\":2}";
  const auto store = from_json<Store>(ignored);
  ASSERT_TRUE(store) << store.error();
  EXPECT_EQ(store->version, 2u);
}

TEST(RecordReadTest, EnumsReadTheirNamesAndRefuseOthers) {
  const auto tab = from_json<Tab>(R"({"id":"t","mode":"full-access","labels":["x"]})");
  ASSERT_TRUE(tab) << tab.error();
  EXPECT_EQ(tab->mode, Mode::full_access);
  EXPECT_EQ(tab->tags, std::vector<std::string>{"x"});
  EXPECT_EQ(from_json<Tab>(R"({"mode":"admin"})").error(),
            "unknown variant `admin`, expected `read-only` or `full-access` at line 1 column 15");
  EXPECT_EQ(from_json<Tab>(R"({"offset":-2147483649})").error(),
            "invalid value: integer `-2147483649`, expected i32 at line 1 column 21");
}

TEST(RecordReadTest, SetsCollapseRepeatsAndWriteInTheirOrder) {
  const auto modes = from_json<std::set<Mode>>(R"(["full-access","read-only","full-access"])");
  ASSERT_TRUE(modes) << modes.error();
  EXPECT_EQ(*modes, (std::set<Mode>{Mode::read_only, Mode::full_access}));
  EXPECT_EQ(to_json(*modes), R"(["read-only","full-access"])");
  EXPECT_EQ(from_json<std::set<Mode>>(R"(["legacy"])").error(),
            "unknown variant `legacy`, expected `read-only` or `full-access` at line 1 column 9");
  EXPECT_FALSE(from_json<std::set<Mode>>("null"));
}

TEST(RecordWriteTest, WritesCompactInFieldOrderWithNullForAbsentValues) {
  Store store;
  store.entries.push_back(Entry{"w\"1", 2, {"t"}});
  EXPECT_EQ(
      to_json(store),
      R"({"version":1,"entries":[{"workspaceId":"w\"1","updatedAt":2,"threads":["t"]}],"updatedAt":0,"activeId":null})");
  Tab tab{"t", Mode::read_only, std::nullopt, {}, 0.5, -1};
  EXPECT_EQ(to_json(tab), R"({"id":"t","mode":"read-only","zoom":0.5,"offset":-1})");
  tab.title = "T";
  tab.tags = {"a"};
  EXPECT_EQ(to_json(tab),
            R"({"id":"t","mode":"read-only","title":"T","tags":["a"],"zoom":0.5,"offset":-1})");
}

TEST(RecordWriteTest, RoundTripsThroughTextAndValues) {
  Store store;
  store.version = 9;
  store.updated_at = 18446744073709551615ull;
  store.active_id = "ü";
  store.entries.push_back(Entry{"w", 1, {"a", "b"}});
  const auto text = to_json(store);
  const auto from_text = from_json<Store>(text);
  ASSERT_TRUE(from_text) << from_text.error();
  EXPECT_EQ(to_json(*from_text), text);
  const auto value = to_value(store);
  const auto from_val = from_value<Store>(value);
  ASSERT_TRUE(from_val) << from_val.error();
  EXPECT_EQ(to_json(*from_val), text);
  EXPECT_EQ(value.at("updatedAt").as_uint64(), 18446744073709551615ull);
}

TEST(RecordParseTest, ParseKeepsTheLastOfRepeatedNamesAndReportsPositions) {
  const auto value = parse(R"({"a":1,"a":2})");
  ASSERT_TRUE(value);
  EXPECT_EQ(value->at("a").as_int64(), 2);
  EXPECT_EQ(parse("[1,\n2,]").error(), "trailing comma at line 2 column 3");
}

}  // namespace
}  // namespace zazava::json
