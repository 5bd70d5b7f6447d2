#include "desktop/settings/app_settings_json.h"

#include <gtest/gtest.h>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include "desktop/settings/tests/settings_samples.h"

namespace zazava::settings {
namespace {

using testing::every_field_set;

// The record's object text turned into the positional form: the values in
// field order.
boost::json::array positional(const AppSettings& settings) {
  boost::json::array out;
  const auto value = boost::json::parse(app_settings_to_json(settings));
  for (const auto& member : value.as_object())
    out.push_back(member.value());
  return out;
}

TEST(AppSettingsJsonTest, EveryFieldOfTheSampleDiffersFromItsAbsentKeyValue) {
  const auto full_value = app_settings_to_value(every_field_set());
  const auto absent_value = app_settings_to_value(AppSettings{});
  const auto& full = full_value.as_object();
  const auto& absent = absent_value.as_object();
  ASSERT_EQ(full.size(), kAppSettingsFieldCount);
  ASSERT_EQ(absent.size(), kAppSettingsFieldCount);
  for (const auto& member : full)
    EXPECT_NE(member.value(), absent.at(member.key())) << member.key();
}

TEST(AppSettingsJsonTest, RoundTripsAllFieldsThroughTextArraysAndValues) {
  const auto original = every_field_set();
  const auto text = app_settings_to_json(original);

  const auto from_text = read_app_settings_json(text);
  ASSERT_TRUE(from_text) << from_text.error();
  EXPECT_EQ(*from_text, original);

  const auto from_value = read_app_settings_value(boost::json::parse(text));
  ASSERT_TRUE(from_value) << from_value.error();
  EXPECT_EQ(*from_value, original);

  const auto array = positional(original);
  ASSERT_EQ(array.size(), kAppSettingsFieldCount);
  const auto from_array_text = read_app_settings_json(boost::json::serialize(array));
  ASSERT_TRUE(from_array_text) << from_array_text.error();
  EXPECT_EQ(*from_array_text, original);
  const auto from_array_value = read_app_settings_value(array);
  ASSERT_TRUE(from_array_value) << from_array_value.error();
  EXPECT_EQ(*from_array_value, original);

  // The value form, sorted by name, reads back the same.
  const auto from_sorted = read_app_settings_value(app_settings_to_value(original));
  ASSERT_TRUE(from_sorted) << from_sorted.error();
  EXPECT_EQ(*from_sorted, original);
  EXPECT_EQ(app_settings_to_json(*from_sorted), text);
}

TEST(AppSettingsJsonTest, WritesCompactTextInFieldOrderWithNullsAndShortFloats) {
  const auto text = app_settings_to_json(AppSettings{});
  EXPECT_TRUE(
      text.starts_with(R"({"codexBin":null,"defaultProfileId":null,"providerProfiles":[],)"))
      << text;
  EXPECT_TRUE(text.ends_with(R"("telemetryEnabled":true,"sentryDsn":null})")) << text;
  for (const auto* piece :
       {R"("appZoomScale":1.0,)", R"("dynamicIslandCompactOpacity":0.96,)",
        R"("mobileGatewayLanPort":6767,)", R"("browserRemoteDebuggingPort":null,)",
        R"("dynamicIslandPositionXByMonitor":{},)", R"("statusPanelCards":[],)",
        R"("starfield":{"homeEnabled":true,"chatEnabled":false,"spacing":22.0,"brightness":1.0,)"
        R"("starSize":1.0,"twinkleEnabled":false,"twinkleDensity":0.12,"twinkleSpeed":1.0,)"
        R"("twinkleIntensity":1.0},)",
        R"("experimentalKestorQuota":{"enabled":false,"showExpired":false,"keys":[]},)",
        R"("queueEditLatestHotkey":"alt+up",)", R"("voiceInputHotkey":"F2",)"}) {
    EXPECT_NE(text.find(piece), std::string::npos) << piece;
  }
  EXPECT_EQ(text.find(' '), std::string::npos);

  const auto full = app_settings_to_json(every_field_set());
  for (const auto* piece :
       {R"("providerProfiles":[{"id":"work","label":"Work \"main\"","description":"desc",)"
        R"("launcherName":"launcher","sourcePath":"C:\\p\\x","runtimeModelProvider":"runtime",)"
        R"("linkedModelProvider":"linked","model":"gpt-5","reasoningEffort":"high",)"
        R"("configArgs":["-c","model=\"x\"",""]},{"id":"bare","label":"","description":null,)"
        R"("launcherName":null,"sourcePath":null,"runtimeModelProvider":null,)"
        R"("linkedModelProvider":null,"model":null,"reasoningEffort":null,"configArgs":[]}],)",
        // Keys in byte order (the map keeps them so); exponents carry a sign.
        R"("dynamicIslandPositionXByMonitor":{"a":-1.5,"b":2.0,"écran":1e+16},)",
        R"("notificationSoundAiReplyVolume":1e-7,)",
        R"("keys":[{"id":"k1","label":"Label","apiKey":"sk-secret","enabled":true},)"
        R"({"id":"k2","label":null,"apiKey":"","enabled":false}])",
        R"("voiceInputAiCorrectionPrompt":"Fix \"this\"\\\n\t\u0001/é",)"}) {
    EXPECT_NE(full.find(piece), std::string::npos) << piece;
  }
}

TEST(AppSettingsJsonTest, TheValueFormListsMembersByNameAtEveryDepth) {
  const auto value = app_settings_to_value(every_field_set());
  const auto& object = value.as_object();
  EXPECT_EQ(object.begin()->key(), "accountGatewayDefaultForNewThreads");
  EXPECT_EQ((object.end() - 1)->key(), "wrapTabs");
  const auto& profile = object.at("providerProfiles").as_array().at(0).as_object();
  EXPECT_EQ(profile.begin()->key(), "configArgs");
  EXPECT_EQ(object.at("starfield").as_object().begin()->key(), "brightness");
  EXPECT_TRUE(object.at("voiceInputStartSoundVolume").is_null());
}

TEST(AppSettingsJsonTest, AbsentKeysTakeTheirOwnValuesAndNullMeansNone) {
  for (const auto* empty : {"{}", "[]", " \n{ } "}) {
    const auto read = read_app_settings_json(empty);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(*read, AppSettings{}) << empty;
    auto expected_default = default_app_settings();
    expected_default.mobile_gateway_lan_preference_initialized = false;
    EXPECT_EQ(*read, expected_default);
  }
  EXPECT_EQ(read_app_settings_value(boost::json::array{}).value(), AppSettings{});

  const auto nulls = read_app_settings_json(
      R"({"queueEditLatestHotkey":null,"queueSendFirstHotkey":null,"nativeVoiceAsrModel":null,)"
      R"("voiceInputHotkey":null,"voiceInputStartSoundVolume":null,"voiceInputEndSoundVolume":null})");
  ASSERT_TRUE(nulls) << nulls.error();
  EXPECT_FALSE(nulls->queue_edit_latest_hotkey);
  EXPECT_FALSE(nulls->queue_send_first_hotkey);
  EXPECT_FALSE(nulls->native_voice_asr_model);
  EXPECT_FALSE(nulls->voice_input_hotkey);
  EXPECT_FALSE(nulls->voice_input_start_sound_volume);
  EXPECT_FALSE(nulls->voice_input_end_sound_volume);
  EXPECT_EQ(AppSettings{}.queue_edit_latest_hotkey, "alt+up");
  EXPECT_EQ(AppSettings{}.voice_input_start_sound_volume, 0.28);

  // Positions past the end of a short array take the absent-key values; a
  // null at position 13 is none.
  boost::json::array thirteen(13, nullptr);
  thirteen[2] = boost::json::array{};
  for (std::size_t i : {3u, 4u, 5u, 7u, 11u})
    thirteen[i] = "x";
  thirteen[6] = 1.0;
  thirteen[8] = false;
  thirteen[10] = boost::json::object{};
  thirteen[12] = false;
  const auto short_array = read_app_settings_value(thirteen);
  ASSERT_TRUE(short_array) << short_array.error();
  EXPECT_EQ(short_array->queue_edit_latest_hotkey, "alt+up");
  EXPECT_FALSE(short_array->mobile_gateway_lan_preference_initialized);
  thirteen.emplace_back(nullptr);
  EXPECT_FALSE(read_app_settings_value(thirteen)->queue_edit_latest_hotkey);
}

TEST(AppSettingsJsonTest, ReadsValuesAsTheyAreWithoutNormalising) {
  const auto read = read_app_settings_json(
      R"({"appLanguage":"","dynamicIslandCompactOpacity":7,"appZoomScale":-1e300,)"
      R"("dynamicIslandPositionXByMonitor":{"m":1,"m":2},"Codexbin":"x","codex_bin":5,)"
      R"("c\u006fdexBin":"/bin/codex","unknown":[[{"deep":[1,2,{"x":null}]}]]})");
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->app_language, "");
  EXPECT_EQ(read->dynamic_island_compact_opacity, 7.0);
  EXPECT_EQ(read->app_zoom_scale, -1e300);
  EXPECT_EQ(read->dynamic_island_position_x_by_monitor.at("m"), 2.0);
  EXPECT_EQ(read->codex_bin, "/bin/codex");

  std::string deep =
      "{\"skipped\":" + std::string(1000, '[') + std::string(1000, ']') + ",\"wrapTabs\":true}";
  EXPECT_TRUE(read_app_settings_json(deep).value().wrap_tabs);
}

struct Malformed {
  std::string_view input;
  std::string_view error;
};

// Stored documents and older settings files (JSON text).
constexpr Malformed kMalformedText[] = {
    {"", "EOF while parsing a value at line 1 column 0"},
    {"   ", "EOF while parsing a value at line 1 column 3"},
    {"{", "EOF while parsing an object at line 1 column 1"},
    {R"({"appTheme":"dark")", "EOF while parsing an object at line 1 column 18"},
    {R"({"appTheme":"da)", "EOF while parsing a string at line 1 column 15"},
    {"[null", "EOF while parsing a list at line 1 column 5"},
    {"[true]", "invalid type: boolean `true`, expected a string at line 1 column 5"},
    {R"({"appTheme":"dark",})", "trailing comma at line 1 column 20"},
    {R"({"appTheme":"dark" "x":1})", "expected `,` or `}` at line 1 column 20"},
    {R"({appTheme:1})", "key must be a string at line 1 column 2"},
    {R"({"appTheme" 1})", "expected `:` at line 1 column 13"},
    {"{} {}", "trailing characters at line 1 column 4"},
    {R"("settings")",
     "invalid type: string \"settings\", expected struct AppSettings at line 1 column 10"},
    {"null", "invalid type: null, expected struct AppSettings at line 1 column 4"},
    {"17", "invalid type: integer `17`, expected struct AppSettings at line 1 column 2"},
    {"x", "expected value at line 1 column 1"},
    {R"({"wrapTabs":true,"wrapTabs":true})", "duplicate field `wrapTabs` at line 1 column 27"},
    {R"({"codexBin":null,"codexBin":"x"})", "duplicate field `codexBin` at line 1 column 27"},
    {R"({"appLanguage":null})", "invalid type: null, expected a string at line 1 column 19"},
    {R"({"appTheme":5,"appLanguage":7})",
     "invalid type: integer `5`, expected a string at line 1 column 13"},
    {R"({"skinEnabled":1})", "invalid type: integer `1`, expected a boolean at line 1 column 16"},
    {R"({"appZoomScale":"1.5"})", "invalid type: string \"1.5\", expected f64 at line 1 column 21"},
    {R"({"mobileGatewayLanPort":65536})",
     "invalid value: integer `65536`, expected u16 at line 1 column 29"},
    {R"({"mobileGatewayLanPort":-1})",
     "invalid value: integer `-1`, expected u16 at line 1 column 26"},
    {R"({"mobileGatewayLanPort":6767.0})",
     "invalid type: floating point `6767.0`, expected u16 at line 1 column 30"},
    {R"({"onboardingVersion":4294967296})",
     "invalid value: integer `4294967296`, expected u32 at line 1 column 31"},
    {R"({"rightPanelTabOrder":["a",1]})",
     "invalid type: integer `1`, expected a string at line 1 column 28"},
    {R"({"rightPanelTabOrder":[["a"]]})",
     "invalid type: sequence, expected a string at line 1 column 23"},
    {R"({"rightPanelTabOrder":null})",
     "invalid type: null, expected a sequence at line 1 column 26"},
    {R"({"dynamicIslandPositionXByMonitor":[]})",
     "invalid type: sequence, expected a map at line 1 column 35"},
    {R"({"dynamicIslandPositionXByMonitor":{"m":null}})",
     "invalid type: null, expected f64 at line 1 column 44"},
    {R"({"starfield":null})",
     "invalid type: null, expected struct StarfieldSettings at line 1 column 17"},
    {R"({"starfield":{"spacing":"22"}})",
     "invalid type: string \"22\", expected f64 at line 1 column 28"},
    {R"({"starfield":[true,true,1,1,1,true,1,1,1,1]})", "trailing characters at line 1 column 42"},
    {R"({"starfield":{"homeEnabled":true,"homeEnabled":true}})",
     "duplicate field `homeEnabled` at line 1 column 46"},
    {R"({"providerProfiles":{}})", "invalid type: map, expected a sequence at line 1 column 20"},
    {R"({"providerProfiles":[1]})",
     "invalid type: integer `1`, expected struct ProviderProfile at line 1 column 22"},
    {R"({"providerProfiles":[{}]})", "missing field `id` at line 1 column 23"},
    {R"({"providerProfiles":[{"id":"a"}]})", "missing field `label` at line 1 column 31"},
    {R"({"providerProfiles":[["a"]]})",
     "invalid length 1, expected struct ProviderProfile with 10 elements at line 1 column 26"},
    {R"({"providerProfiles":[{"id":"a","label":"b","configArgs":null}]})",
     "invalid type: null, expected a sequence at line 1 column 60"},
    {R"({"statusPanelCards":[{"id":"a"}]})", "missing field `enabled` at line 1 column 31"},
    {R"({"statusPanelCards":[["a"]]})",
     "invalid length 1, expected struct StatusPanelCardPreference with 2 elements at line 1 column "
     "26"},
    {R"({"experimentalKestorQuota":{"keys":null}})",
     "invalid type: null, expected a sequence at line 1 column 39"},
    {R"({"experimentalKestorQuota":{"keys":[{"id":"k"}]}})",
     "missing field `apiKey` at line 1 column 46"},
    {R"({"experimentalKestorQuota":{"keys":[["k","l"]]}})",
     "invalid length 2, expected struct ExperimentalKestorQuotaKey with 4 elements at line 1 "
     "column 45"},
};

TEST(AppSettingsJsonTest, MalformedTextGivesTheReaderMessage) {
  for (const auto& c : kMalformedText) {
    const auto read = read_app_settings_json(c.input);
    ASSERT_FALSE(read) << c.input;
    EXPECT_EQ(read.error(), c.error) << c.input;
  }
}

std::string array_of(std::size_t length, std::string_view tail = "") {
  // Valid values for the first 75 positions, then anything.
  auto values = positional(AppSettings{});
  std::string text = "[";
  for (std::size_t i = 0; i < length; ++i) {
    if (i > 0) text += ',';
    text += i < values.size() ? boost::json::serialize(values[i]) : "null";
  }
  return text + std::string(tail) + "]";
}

TEST(AppSettingsJsonTest, OverLongArraysFailBySource) {
  EXPECT_TRUE(read_app_settings_json(array_of(75)));
  const auto text = array_of(76);
  EXPECT_TRUE(read_app_settings_json(text).error().starts_with("trailing characters at line 1"));
  EXPECT_TRUE(read_app_settings_json(array_of(75, ",")).error().starts_with("trailing comma"));
  EXPECT_EQ(read_app_settings_value(boost::json::parse(text)).error(),
            "invalid length 76, expected fewer elements in array");
}

// Command arguments and package documents (parsed values): no positions,
// members visited by name, over-long arrays counted.
constexpr Malformed kMalformedValues[] = {
    {R"("settings")", "invalid type: string \"settings\", expected struct AppSettings"},
    {"5", "invalid type: integer `5`, expected struct AppSettings"},
    {"true", "invalid type: boolean `true`, expected struct AppSettings"},
    {"null", "invalid type: null, expected struct AppSettings"},
    {R"({"wrapTabs":1,"appTheme":2})", "invalid type: integer `2`, expected a string"},
    {R"({"browserRemoteDebuggingPort":9222.0})",
     "invalid type: floating point `9222.0`, expected u16"},
    {R"({"browserRemoteDebuggingPort":70000})", "invalid value: integer `70000`, expected u16"},
    {R"({"starfield":"x"})", "invalid type: string \"x\", expected struct StarfieldSettings"},
    {R"({"starfield":[1]})", "invalid type: integer `1`, expected a boolean"},
    {R"({"starfield":[true,true,1,1,1,true,1,1,1,1]})",
     "invalid length 10, expected fewer elements in array"},
    {R"({"experimentalKestorQuota":[true,false,{}]})", "invalid type: map, expected a sequence"},
    {R"({"experimentalKestorQuota":[true,false,[],1]})",
     "invalid length 4, expected fewer elements in array"},
    {R"({"providerProfiles":[{"id":"a","label":"b"},5]})",
     "invalid type: integer `5`, expected struct ProviderProfile"},
    {R"({"providerProfiles":[[]]})",
     "invalid length 0, expected struct ProviderProfile with 10 elements"},
    {R"({"providerProfiles":[["a","b",null,null,null,null,null,null,null,[],1]]})",
     "invalid length 11, expected fewer elements in array"},
    {R"({"providerProfiles":[{"model":5}]})", "invalid type: integer `5`, expected a string"},
    {R"({"providerProfiles":[{"id":5,"model":5}]})",
     "invalid type: integer `5`, expected a string"},
    {R"({"statusPanelCards":[["a",true,1]]})",
     "invalid length 3, expected fewer elements in array"},
};

TEST(AppSettingsJsonTest, MalformedValuesGiveTheReaderMessageWithoutPosition) {
  for (const auto& c : kMalformedValues) {
    const auto read = read_app_settings_value(boost::json::parse(c.input));
    ASSERT_FALSE(read) << c.input;
    EXPECT_EQ(read.error(), c.error) << c.input;
  }
}

TEST(AppSettingsJsonTest, SubRecordsReadInEitherForm) {
  const auto read = read_app_settings_value(boost::json::parse(
      R"({"starfield":[true,true,10],"experimentalKestorQuota":[true],)"
      R"("statusPanelCards":[["a",true],{"id":"a","enabled":false,"x":1}],)"
      R"("providerProfiles":[{"id":"p","label":"P","extra":{}},["q","Q",null,"l"]]})"));
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->starfield.spacing, 10.0);
  EXPECT_TRUE(read->starfield.chat_enabled);
  EXPECT_EQ(read->starfield.brightness, 1.0);
  EXPECT_TRUE(read->experimental_kestor_quota.enabled);
  EXPECT_TRUE(read->experimental_kestor_quota.keys.empty());
  ASSERT_EQ(read->status_panel_cards.size(), 2u);
  ASSERT_EQ(read->provider_profiles.size(), 2u);
  EXPECT_EQ(read->provider_profiles[1].launcher_name, "l");
  EXPECT_EQ(read->provider_profiles[1].config_args, std::vector<std::string>{});

  const auto key = json::from_json<ExperimentalKestorQuotaKey>(R"(["k",null,"secret"])");
  ASSERT_TRUE(key) << key.error();
  EXPECT_FALSE(key->label);
  EXPECT_FALSE(key->enabled);
  EXPECT_EQ(read_provider_profile_value(boost::json::parse(R"({"label":"x"})")).error(),
            "missing field `id`");
}

}  // namespace
}  // namespace zazava::settings
