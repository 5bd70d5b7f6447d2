#include "zelm/server/routes/zazava/adapter/tool_conversion.h"

#include "zelm/server/routes/zazava/adapter/tests/test_json.h"

#include <gtest/gtest.h>

namespace zelm::target_route {
namespace {

using testing::J;
using testing::S;

std::vector<boost::json::value> tools_of(std::string_view text) {
  const auto array = J(text).as_array();
  return {array.begin(), array.end()};
}

std::vector<std::string> chat_names(const ConvertedTools& converted) {
  std::vector<std::string> names;
  for (const auto& tool : converted.tools)
    names.emplace_back(tool.at("function").at("name").as_string());
  return names;
}

TEST(ToolConversion, NamespaceMembersFollowTopLevelToolsAndAreMapped) {
  const auto converted = convert_request_tools(tools_of(R"([
    {"type":"function","name":"lookup","parameters":{"type":"object"}},
    {"type":"namespace","name":"crm","tools":[
      {"type":"function","name":"lookup"},
      {"type":"custom","name":"apply_patch"}]}])"));
  ASSERT_TRUE(converted);
  EXPECT_EQ(chat_names(*converted),
            (std::vector<std::string>{"lookup", "crm_lookup", "crm_apply_patch"}));
  EXPECT_FALSE(converted->tool_names.contains("lookup"));
  EXPECT_EQ(converted->tool_names.at("crm_lookup"), (ToolNameEntry{"lookup", "crm", false}));
  EXPECT_EQ(converted->tool_names.at("crm_apply_patch"),
            (ToolNameEntry{"apply_patch", "crm", true}));
  // The apply_patch member keeps its own argument under the composed name.
  EXPECT_EQ(S(converted->tools[2].at("function").at("parameters").at("required")), R"(["patch"])");
}

TEST(ToolConversion, CollidingNamespaceMembersGetNumberedSuffixes) {
  const auto converted = convert_request_tools(tools_of(R"([
    {"type":"namespace","name":"a","tools":[{"type":"function","name":"b"}]},
    {"type":"namespace","name":"a","tools":[{"type":"function","name":"b"}]},
    {"type":"function","name":"a_b"}])"));
  ASSERT_TRUE(converted);
  EXPECT_EQ(chat_names(*converted), (std::vector<std::string>{"a_b_2", "a_b_3", "a_b"}));
}

TEST(ToolConversion, NameSanitisingAndComposition) {
  struct Case {
    std::string_view name_space, name, expected;
  };
  for (const auto& c : {Case{"my tools!", "get-data", "my_tools_get-data"}, Case{"a_", "b", "a_b"},
                        Case{"a", "_b", "a_b"}, Case{"", "x", "tool_x"}, Case{"é€", "x", "_x"}}) {
    EXPECT_EQ(compose_tool_name(c.name_space, c.name), c.expected) << c.name_space;
  }
  EXPECT_EQ(sanitize_tool_name_part(""), "tool");
}

TEST(ToolConversion, ShapesOfFlatFunctionAndCustomTools) {
  const auto converted = convert_request_tools(tools_of(R"([
    {"type":"function","name":"f","description":"d","strict":true,"extra":1},
    {"type":"function","name":"g","parameters":null},
    {"type":"function","name":"h","schema":{"type":"object","properties":{"x":{}}}},
    {"type":"custom","name":"apply_patch"},
    {"type":"custom","name":"grep","description":"","format":{"type":"grammar"}},
    {"type":"namespace","name":"   ","tools":[{"type":"function","name":"z"}]},
    {"type":"function","name":"  "}, 42, {"type":7}])"));
  ASSERT_TRUE(converted);
  ASSERT_EQ(converted->tools.size(), 5u);
  EXPECT_EQ(
      S(converted->tools[0]),
      R"({"function":{"description":"d","name":"f","parameters":{"properties":{},"type":"object"},"strict":true},"type":"function"})");
  EXPECT_EQ(S(converted->tools[1]),
            R"({"function":{"name":"g","parameters":null},"type":"function"})");
  EXPECT_EQ(S(converted->tools[2].at("function").at("parameters")),
            R"({"properties":{"x":{}},"type":"object"})");
  EXPECT_EQ(converted->tools[3].at("function").at("description").as_string(),
            "Apply a Codex patch.\n\nProvide the complete Codex apply_patch payload in `patch`, "
            "including `*** Begin Patch` and `*** End Patch`.");
  EXPECT_EQ(
      S(converted->tools[4].at("function")),
      R"({"description":"","name":"grep","parameters":{"additionalProperties":false,"properties":{"input":{"description":"Raw freeform input for this custom tool.","type":"string"}},"required":["input"],"type":"object"}})");
  EXPECT_EQ(converted->tool_names.at("grep"), (ToolNameEntry{"grep", std::nullopt, true}));
}

TEST(ToolConversion, BuiltInToolRefusesTheRequest) {
  const auto converted =
      convert_request_tools(tools_of(R"([{"type":"function","name":"f"},{"type":"web_search"}])"));
  ASSERT_FALSE(converted);
  EXPECT_EQ(
      converted.error(),
      (AdapterError{
          "Responses built-in tool `web_search` is not supported by chat/completions suppliers",
          "unsupported_tool", 400}));
}

TEST(ToolConversion, ToolCallItems) {
  ToolNameMap names{{"crm_lookup", {"lookup", "crm", false}},
                    {"edit", {"edit", std::nullopt, true}}};
  struct Case {
    std::string_view item;
    bool custom;
    std::string_view expected;  // chat entry, or "error:<code>"
  };
  const Case cases[] = {
      {R"({"call_id":"c1","name":"apply_patch","input":"x"})", true,
       R"({"function":{"arguments":"{\"patch\":\"x\"}","name":"apply_patch"},"id":"c1","type":"function"})"},
      {R"({"call_id":"c1","name":"apply_patch"})", true,
       R"({"function":{"arguments":"{\"patch\":\"{}\"}","name":"apply_patch"},"id":"c1","type":"function"})"},
      {R"({"call_id":"c2","name":"edit","arguments":"raw"})", false,
       R"({"function":{"arguments":"{\"input\":\"raw\"}","name":"edit"},"id":"c2","type":"function"})"},
      {R"({"call_id":"c3","name":"lookup","namespace":"crm","arguments":"{}"})", true,
       R"({"function":{"arguments":"{}","name":"crm_lookup"},"id":"c3","type":"function"})"},
      {R"({"id":"c4","name":"f","arguments":5})", false,
       R"({"function":{"arguments":"{}","name":"f"},"id":"c4","type":"function"})"},
      {R"({"call_id":"c5","name":"f","namespace":""})", false,
       R"({"function":{"arguments":"{}","name":"tool_f"},"id":"c5","type":"function"})"},
      {R"({"call_id":"","id":"c6","name":"f"})", false, "error:missing_call_id"},
      {R"({"call_id":7,"id":"c6","name":"f"})", false, "error:missing_call_id"},
      {R"({"call_id":"c7","name":" "})", false, "error:missing_function_name"},
  };
  for (const auto& c : cases) {
    const auto entry = convert_tool_call_items(J(c.item), names, c.custom);
    if (c.expected.starts_with("error:")) {
      ASSERT_FALSE(entry) << c.item;
      EXPECT_EQ(entry.error().code, c.expected.substr(6)) << c.item;
    } else {
      ASSERT_TRUE(entry) << c.item;
      EXPECT_EQ(S(*entry), c.expected) << c.item;
    }
  }
}

}  // namespace
}  // namespace zelm::target_route
