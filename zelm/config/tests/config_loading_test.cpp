#include "zelm/config/config_loading.h"

#include "common/util/atomic_file.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

namespace zelm::config {
namespace {

class ConfigLoadingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("zelm-config-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  ValidationContext context(std::map<std::string, std::string> vars) {
    ValidationContext c;
    c.env = fixed_environment(std::move(vars));
    c.resolver = [](const std::string&, std::uint16_t) {
      return std::vector<boost::asio::ip::address>{boost::asio::ip::make_address("93.184.216.34")};
    };
    return c;
  }

  std::string write(const std::string& text) {
    const auto path = dir_ / "gateway.yaml";
    EXPECT_TRUE(zazava::write_file_atomically(path, text));
    return path.string();
  }

  std::filesystem::path dir_;
};

const char* kFile = R"(server:
  port: ${PORT}
providers:
  - name: main
    provider_type: groq
    api_key: $KEY
router:
storage:
  database: {url: "postgres://db"}
  redis: {url: "redis://cache"}
auth:
  jwt_secret: ${SECRET}
monitoring:
)";

TEST_F(ConfigLoadingTest, FileWithSubstitution) {
  const auto path = write(kFile);
  auto config = load_config_from_file(
      path,
      context(
          {{"PORT", "9001"}, {"KEY", "k"}, {"SECRET", "0123456789abcdefghijklmnopqrstuvWXYZ"}}));
  ASSERT_TRUE(config) << to_string(config.error());
  EXPECT_EQ(config->server.port, 9001);
  EXPECT_EQ(config->providers.at(0).api_key, "k");
}

TEST_F(ConfigLoadingTest, StagePicksTheSource) {
  const std::map<std::string, std::string> env_only = {
      {"VARROW_JWT_SECRET", "0123456789abcdefghijklmnopqrstuvWXYZ"},
      {"VARROW_PROVIDERS", "p"},
      {"VARROW_PROVIDER_P_TYPE", "groq"},
      {"VARROW_PROVIDER_P_API_KEY", "k"},
      {"VARROW_PORT", "9100"}};
  // Sidecar mode never opens the file, even a valid one.
  const auto path = write(kFile);
  auto sidecar =
      load_gateway_config(context({{"ZAZAVA_ADMIN_TOKEN", "t"}, {"VARROW_PORT", "9200"}}), path);
  ASSERT_TRUE(sidecar) << to_string(sidecar.error());
  EXPECT_EQ(sidecar->server.port, 9200);

  // A blank token is standalone mode; a file that fails falls back to the environment.
  auto fallback = load_gateway_config(context([&] {
                                        auto vars = env_only;
                                        vars["ZAZAVA_ADMIN_TOKEN"] = " \t";
                                        return vars;
                                      }()),
                                      (dir_ / "missing.yaml").string());
  ASSERT_TRUE(fallback) << to_string(fallback.error());
  EXPECT_EQ(fallback->server.port, 9100);

  // Both failing: one combined error naming both.
  auto both = load_gateway_config(context({}), (dir_ / "missing.yaml").string());
  ASSERT_FALSE(both);
  EXPECT_TRUE(to_string(both.error())
                  .starts_with("Configuration error: Failed to load configuration from file "
                               "(Configuration error: Failed "
                               "to read config file: "))
      << to_string(both.error());
  EXPECT_TRUE(
      to_string(both.error())
          .ends_with("and environment (Configuration error: VARROW_JWT_SECRET is required when "
                     "VARROW_ENABLE_JWT is enabled)."))
      << to_string(both.error());
}

TEST_F(ConfigLoadingTest, UnparsableFileNamesTheReaderError) {
  const auto path = write("server: 5\n");
  auto config = load_config_from_file(path, context({}));
  ASSERT_FALSE(config);
  EXPECT_EQ(to_string(config.error()),
            "Configuration error: Failed to parse config: server: invalid type: integer `5`, "
            "expected struct ServerConfig at line 1 column 9");
}

// A FIFO named as the configuration would wait for a writer forever.
TEST_F(ConfigLoadingTest, AFifoIsRefusedAtOnce) {
  const auto fifo = dir_ / "gateway.yaml";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto config = load_config_from_file(fifo.string(), context({}));
  ASSERT_FALSE(config);
  EXPECT_EQ(to_string(config.error()),
            "Configuration error: Failed to read config file: not a regular file");
}

}  // namespace
}  // namespace zelm::config
