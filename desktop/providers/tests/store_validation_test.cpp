#include "desktop/providers/store_validation.h"

#include <gtest/gtest.h>

#include "common/json/record.h"
#include "desktop/providers/base_url_credentials.h"

namespace zazava::providers {
namespace {

using app_state::ProviderDefinition;
using app_state::ProviderStore;
using app_state::SupplierDefinition;
using app_state::SupplierStore;

ProviderDefinition provider(std::string id, std::string name) {
  ProviderDefinition p;
  p.id = std::move(id);
  p.name = std::move(name);
  p.created_at = 5;
  return p;
}

SupplierDefinition supplier(std::string id, std::string name) {
  SupplierDefinition s;
  s.id = std::move(id);
  s.name = std::move(name);
  s.base_url = "http://127.0.0.1:1/v1";
  s.wire_api = "responses";
  s.created_at = 1;
  s.updated_at = 2;
  return s;
}

struct ProviderCase {
  const char* what;
  std::function<void(ProviderDefinition&)> change;
  const char* error;
};

TEST(ProviderStoreValidation, FirstBrokenRuleIsReported) {
  const std::vector<ProviderCase> cases = {
      {"reserved name before an empty id",
       [](auto& p) {
         p.id = "";
         p.name = "AccountGateway";
       },
       "provider `AccountGateway` 是内置账号网关保留名称"},
      {"gateway supplier",
       [](auto& p) { p.default_supplier_id = " managed-codex-account-gateway "; },
       "provider `p` 不能绑定内置账号网关 supplier"},
      {"empty id", [](auto& p) { p.id = "  "; }, "provider id 不能为空"},
      {"reserved id", [](auto& p) { p.id = "AccountGateway"; },
       "provider id `AccountGateway` 是内置账号网关保留标识"},
      {"id outside the key-safe set", [](auto& p) { p.id = "a.base_url"; },
       "provider id `a.base_url` 非法，只允许字母、数字、_ 和 -"},
      {"id with a quote", [](auto& p) { p.id = "a\"b"; },
       "provider id `a\"b` 非法，只允许字母、数字、_ 和 -"},
      {"empty name", [](auto& p) { p.name = " "; }, "provider 名称不能为空"},
      {"name with a space", [](auto& p) { p.name = "my p"; },
       "provider `my p` 名称非法，只允许字母、数字、_ 和 -"},
      {"name with a dot", [](auto& p) { p.name = "p.1"; },
       "provider `p.1` 名称非法，只允许字母、数字、_ 和 -"},
      {"Chinese name", [](auto& p) { p.name = "供应"; },
       "provider `供应` 名称非法，只允许字母、数字、_ 和 -"},
      {"effort with a capital", [](auto& p) { p.model_reasoning_effort = "High"; },
       "provider `p` 的 reasoning effort 非法: High"},
      {"auth method with capitals", [](auto& p) { p.preferred_auth_method = "OAuth"; },
       "provider `p` 的 preferred auth method 非法: OAuth"},
      {"unknown tier lowered", [](auto& p) { p.service_tier = " Turbo "; },
       "provider `p` 的 service tier 非法: turbo"},
      {"missing default supplier", [](auto& p) { p.default_supplier_id = "s9"; },
       "provider `p` 的 default supplier 不存在: s9"},
  };
  for (const auto& c : cases) {
    ProviderStore store;
    store.providers.push_back(provider("p", "p"));
    c.change(store.providers.front());
    auto result = normalize_provider_store(store, {supplier("s1", "S1")});
    ASSERT_FALSE(result) << c.what;
    EXPECT_EQ(result.error(), c.error) << c.what;
  }
}

TEST(ProviderStoreValidation, DuplicatesNameTheLaterEntry) {
  ProviderStore ids;
  ids.providers = {provider("p1", "a"), provider("p1", "b")};
  EXPECT_EQ(normalize_provider_store(ids, {}).error(), "存在重复 provider id: p1");
  ProviderStore names;
  names.providers = {provider("p1", "alpha"), provider("p2", "Alpha")};
  EXPECT_EQ(normalize_provider_store(names, {}).error(), "存在重复 provider 名称: Alpha");
}

TEST(ProviderStoreValidation, CleansSortsAndClearsActiveId) {
  ProviderStore store;
  auto b = provider(" p2 ", " beta ");
  b.service_tier = " PRIORITY ";
  b.model_reasoning_effort = " high ";
  b.description = "  ";
  b.extra_args = {{" k ", " v "}, {"k2", "  "}, {" ", "v"}};
  b.created_at = 0;
  auto a = provider("p1", "Alpha");
  a.service_tier = "FLEX";
  a.default_supplier_id = "s1";
  store.providers = {b, a, provider(" managed-codex-account-gateway-provider ", "gw")};
  store.active_id = "managed-codex-account-gateway-provider";

  auto result = normalize_provider_store(store, {supplier("s1", "S1")});
  ASSERT_TRUE(result) << result.error();
  ASSERT_EQ(result->providers.size(), 2u);
  EXPECT_EQ(result->providers[0].id, "p1");  // "alpha" sorts before "beta"
  EXPECT_EQ(result->providers[0].service_tier, "scale");
  const auto& beta = result->providers[1];
  EXPECT_EQ(beta.id, "p2");
  EXPECT_EQ(beta.name, "beta");
  EXPECT_EQ(beta.service_tier, "fast");
  EXPECT_EQ(beta.model_reasoning_effort, "high");
  EXPECT_EQ(beta.description, std::nullopt);
  ASSERT_EQ(beta.extra_args.size(), 1u);
  EXPECT_EQ(beta.extra_args[0], (app_state::ProviderExtraArg{"k", "v"}));
  EXPECT_GT(beta.created_at, 0u);
  EXPECT_EQ(result->active_id, std::nullopt);
}

TEST(ProviderStoreValidation, PrefixSortsFirstAndActiveIdIsKeptOnlyExactly) {
  ProviderStore store;
  store.providers = {provider("p2", "ab"), provider("p1", "a")};
  store.active_id = "p2";
  auto kept = normalize_provider_store(store, {});
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->providers[0].name, "a");
  EXPECT_EQ(kept->active_id, "p2");
  store.active_id = " p2";
  EXPECT_EQ(normalize_provider_store(store, {})->active_id, std::nullopt);
}

struct SupplierCase {
  const char* what;
  std::function<void(SupplierDefinition&)> change;
  const char* error;
};

TEST(SupplierStoreValidation, FirstBrokenRuleIsReported) {
  const std::vector<SupplierCase> cases = {
      {"empty id", [](auto& s) { s.id = " "; }, "supplier id 不能为空"},
      {"empty name", [](auto& s) { s.name = ""; }, "supplier 名称不能为空"},
      {"reserved label", [](auto& s) { s.name = " 内置网关 "; },
       "supplier `内置网关` 是内置账号网关保留名称"},
      {"empty base url", [](auto& s) { s.base_url = "  "; }, "supplier `S` 的 base_url 不能为空"},
      {"wire api case", [](auto& s) { s.wire_api = "Responses"; },
       "supplier `S` 的 wire_api 非法: Responses"},
  };
  for (const auto& c : cases) {
    SupplierStore store;
    store.suppliers.push_back(supplier("s", "S"));
    c.change(store.suppliers.front());
    auto result = normalize_supplier_store(store);
    ASSERT_FALSE(result) << c.what;
    EXPECT_EQ(result.error(), c.error) << c.what;
  }
  SupplierStore names;
  names.suppliers = {supplier("a", "Alpha"), supplier("b", "alpha")};
  EXPECT_EQ(normalize_supplier_store(names).error(), "存在重复 supplier 名称: alpha");
  SupplierStore ids;
  ids.suppliers = {supplier("a", "A"), supplier(" a ", "B")};
  EXPECT_EQ(normalize_supplier_store(ids).error(), "存在重复 supplier id: a");
}

// A base URL goes to the agent's command line: credentials in it are
// refused, and the error never repeats them.
TEST(SupplierStoreValidation, BaseUrlWithCredentialsIsRefusedAndNotRepeated) {
  struct UrlCase {
    const char* url;
    const char* credential;  // nullptr: accepted
  };
  const std::vector<UrlCase> cases = {
      {"http://user:hunter2@host/v1", "用户名或密码"},
      {"https://hunter2@host:8443/v1", "用户名或密码"},
      {"http://user:hunter2@host/v1?api_key=hunter2", "用户名或密码"},
      {"user:hunter2@host/v1", "用户名或密码"},
      {"http://host/v1?api_key=hunter2", "查询参数 `api_key`"},
      {"http://host/v1?key=hunter2", "查询参数 `key`"},
      {"http://host/v1?api-version=2024-01-01&token=hunter2", "查询参数 `token`"},
      {"http://host/v1?access_token=hunter2#frag", "查询参数 `access_token`"},
      {"http://host/v1?X-API-KEY=hunter2", "查询参数 `X-API-KEY`"},
      {"http://host/v1?api%5Fkey=hunter2", "查询参数 `api_key`"},
      {"http://host/v1?a=1;client_secret=hunter2", "查询参数 `client_secret`"},
      {"http://host/v1?password", "查询参数 `password`"},
      {"http://127.0.0.1:8080/v1", nullptr},
      {"https://host/openai/v1?api-version=2024-01-01", nullptr},
      {"https://host/v1/@scope/models", nullptr},
      {"http://host/v1#key=x", nullptr},
  };
  for (const auto& c : cases) {
    SupplierStore store;
    store.suppliers.push_back(supplier("s", "S"));
    store.suppliers.front().base_url = c.url;
    auto result = normalize_supplier_store(store);
    if (c.credential == nullptr) {
      EXPECT_TRUE(result) << c.url << ": " << result.error();
      continue;
    }
    ASSERT_FALSE(result) << c.url;
    EXPECT_EQ(result.error(), base_url_credential_error("S", c.credential)) << c.url;
    EXPECT_EQ(result.error().find("hunter2"), std::string::npos) << result.error();
  }
  EXPECT_NE(base_url_credential_error("S", "用户名或密码").find("supplier `S` 的 base_url"),
            std::string::npos);
}

TEST(SupplierStoreValidation, CleansAndSorts) {
  SupplierStore store;
  auto beta = supplier(" s2 ", "Beta");
  beta.wire_api = " chat/completions ";
  beta.experimental_bearer_token = " tok ";
  beta.created_at = 0;
  auto lower_label = supplier("s3", "codex account gateway");  // labels compare exactly
  store.suppliers = {beta, supplier(" managed-codex-account-gateway ", "x"), lower_label,
                     supplier("s1", "alpha")};
  auto result = normalize_supplier_store(store);
  ASSERT_TRUE(result) << result.error();
  ASSERT_EQ(result->suppliers.size(), 3u);
  EXPECT_EQ(result->suppliers[0].name, "alpha");
  EXPECT_EQ(result->suppliers[1].id, "s2");
  EXPECT_EQ(result->suppliers[1].wire_api, "chat/completions");
  EXPECT_EQ(result->suppliers[1].experimental_bearer_token, "tok");
  EXPECT_GT(result->suppliers[1].created_at, 0u);
  EXPECT_EQ(result->suppliers[1].updated_at, 2u);
  EXPECT_EQ(result->suppliers[2].name, "codex account gateway");
}

}  // namespace
}  // namespace zazava::providers
