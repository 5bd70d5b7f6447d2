#include "desktop/codex_setup/codex_version.h"

#include <gtest/gtest.h>

namespace zazava::codex_setup {
namespace {

TEST(CodexVersionTest, ParsesOnlyThreeUnsignedParts) {
  struct Case {
    std::string text;
    std::optional<CodexVersion> expected;
  };
  const std::vector<Case> cases = {
      {"0.47.0", CodexVersion{0, 47, 0}},
      {"  1.2.3\n", CodexVersion{1, 2, 3}},
      {"+1.+2.03", CodexVersion{1, 2, 3}},
      {"18446744073709551615.0.0", CodexVersion{18446744073709551615ull, 0, 0}},
      {"18446744073709551616.0.0", std::nullopt},
      {"0.47", std::nullopt},
      {"0.47.0.1", std::nullopt},
      {"0.47.0-alpha.4", std::nullopt},
      {"0..1", std::nullopt},
      {"+.1.2", std::nullopt},
      {"++1.2.3", std::nullopt},
      {"-1.2.3", std::nullopt},
      {"1. 2.3", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(parse_codex_version(text), expected) << text;
  }
  EXPECT_TRUE(is_newer_codex_version("0.99.0", "0.100.0"));
  EXPECT_FALSE(is_newer_codex_version("0.47.0", "0.47.0"));
  EXPECT_FALSE(is_newer_codex_version("0.48.0", "0.47.0"));
  EXPECT_FALSE(is_newer_codex_version("0.48.0-alpha.2", "0.49.0"));
}

TEST(CodexVersionTest, ExtractsTheFirstVersionToken) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"codex-cli 0.47.0", "0.47.0"},
      {"v0.47.0", "0.47.0"},
      {"rust-vrust-v0.47.0", "0.47.0"},
      {"vv1.2.3 and 4.5.6", "1.2.3"},
      {"codex-cli 0.48.0-alpha.2", std::nullopt},
      {"codex-cli (0.169.0)", "0.169.0"},
      {"", std::nullopt},
      {"no version here", std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(extract_codex_version(text), expected) << text;
  }
}

TEST(CodexVersionTest, ReleaseTagsBecomeVersions) {
  EXPECT_EQ(*normalize_codex_release_tag("rust-v0.47.0"), "0.47.0");
  EXPECT_EQ(*normalize_codex_release_tag("v1.2.3"), "1.2.3");
  EXPECT_EQ(*normalize_codex_release_tag("  1.2.3 "), "1.2.3");
  auto prerelease = normalize_codex_release_tag(" rust-v0.48.0-alpha.4 ");
  ASSERT_FALSE(prerelease);
  EXPECT_EQ(prerelease.error(), "failed to parse latest Codex release tag `rust-v0.48.0-alpha.4`");
}

TEST(CodexVersionTest, ManifestChecksInOrder) {
  struct Case {
    CodexReleaseInfo manifest;
    std::expected<std::string, std::string> expected;
  };
  const std::vector<Case> cases = {
      {{1, "dadeze/codex", "rust-v0.47.0", "0.47.0 \n"}, "0.47.0"},
      {{2, "nobody/else", "bad", "x"},
       std::unexpected("unsupported Codex release manifest schema 2")},
      {{1, "DadeZE/codex", "rust-v0.47.0", "0.47.0"},
       std::unexpected("unexpected Codex release repository `DadeZE/codex`")},
      {{1, "dadeze/codex ", "rust-v0.47.0", "0.47.0"},
       std::unexpected("unexpected Codex release repository `dadeze/codex `")},
      {{1, "dadeze/codex", "nightly", "0.47.0"},
       std::unexpected("failed to parse latest Codex release tag `nightly`")},
      {{1, "dadeze/codex", "rust-v0.47.0", "v0.47.0"},
       std::unexpected(
           "Codex release manifest version `v0.47.0` does not match tag `rust-v0.47.0`")},
  };
  for (const auto& [manifest, expected] : cases) {
    EXPECT_EQ(validate_codex_release_manifest(manifest), expected) << manifest.tag_name;
  }
  auto read = json::from_json<CodexReleaseInfo>(
      R"({"schemaVersion":1,"repository":"dadeze/codex","tagName":"v1.0.0","extra":true})");
  ASSERT_FALSE(read);
  EXPECT_NE(read.error().find("missing field `version`"), std::string::npos) << read.error();
}

}  // namespace
}  // namespace zazava::codex_setup
