// The JSON forms of the Zelm store, the request-log record and the status.

#include <gtest/gtest.h>

#include "common/json/record.h"
#include "desktop/app_state_db/zelm_store_record.h"
#include "desktop/zelm_client/request_log_records.h"
#include "desktop/zelm_client/runtime_state.h"
#include "desktop/zelm_client/supplier_test.h"

namespace zazava::zelm_client {
namespace {

using app_state::ZelmRuntimeConfig;
using app_state::ZelmStore;
using app_state::ZelmSupplierSidecarConfig;

// A text the record reader must refuse, and a part of the error it gives.
struct Refused {
  std::string_view text;
  std::string_view error_part;
};

template <class Record>
void expect_refused(std::initializer_list<Refused> cases) {
  for (const auto& c : cases) {
    auto read = json::from_json<Record>(c.text);
    ASSERT_FALSE(read) << c.text;
    EXPECT_NE(read.error().find(c.error_part), std::string::npos)
        << c.text << " -> " << read.error();
  }
}

TEST(ZelmStoreRecord, DefaultsAndTheWrittenForm) {
  auto empty = json::from_json<ZelmStore>("{}");
  ASSERT_TRUE(empty) << empty.error();
  EXPECT_EQ(
      json::to_json(*empty),
      R"({"runtime":{"enabled":false,"autoStart":false,"binaryMode":"bundled",)"
      R"("customBinaryPath":null,"developmentRepoPath":null,"unsupportedMultimodalPolicy":"fail",)"
      R"("idleTimeoutMs":null,"healthPath":"/zazava/admin/health"},"suppliers":[],"updatedAt":0})");

  auto enabled_only = json::from_json<ZelmStore>(R"({"runtime":{"enabled":true}})");
  ASSERT_TRUE(enabled_only);
  ZelmRuntimeConfig expected;
  expected.enabled = true;
  EXPECT_EQ(enabled_only->runtime, expected);
  auto positional = json::from_json<ZelmStore>(R"({"runtime":[true]})");
  ASSERT_TRUE(positional);
  EXPECT_EQ(positional->runtime, expected);

  auto supplier = json::from_json<ZelmSupplierSidecarConfig>(R"({"supplierId":"s"})");
  ASSERT_TRUE(supplier);
  EXPECT_EQ(
      json::to_json(*supplier),
      R"({"supplierId":"s","providerType":null,"enabled":false,"model":null,)"
      R"("subagentPreferredModel":null,"capability":null,"unsupportedMultimodalPolicy":"fail",)"
      R"("models":[],"settings":{}})");

  // Settings come back with their keys in byte order, at every depth.
  auto sorted = json::from_json<ZelmSupplierSidecarConfig>(
      R"({"supplierId":"s","settings":{"b":1,"a":{"z":1.5,"A":-2}}})");
  ASSERT_TRUE(sorted);
  EXPECT_NE(json::to_json(*sorted).find(R"("settings":{"a":{"A":-2,"z":1.5},"b":1})"),
            std::string::npos);
}

TEST(ZelmStoreRecord, RefusedForms) {
  expect_refused<ZelmStore>({
      Refused{R"({"suppliers":[{}]})", "missing field `supplierId`"},
      Refused{R"({"suppliers":[{"supplier_id":"s"}]})", "missing field `supplierId`"},
      Refused{R"({"suppliers":[[]]})",
              "invalid length 0, expected struct ZelmSupplierSidecarConfig with 9 elements"},
      Refused{R"({"runtime":{"binaryMode":null}})", "invalid type: null"},
      Refused{R"({"runtime":{"idleTimeoutMs":1.5}})", "invalid type"},
      Refused{R"({"runtime":{"idleTimeoutMs":-1}})", "invalid value"},
      Refused{R"({"updatedAt":-1})", "invalid value"},
      Refused{R"({"updatedAt":1,"updatedAt":2})", "duplicate field `updatedAt`"},
  });
  auto null_path = json::from_json<ZelmStore>(R"({"runtime":{"customBinaryPath":null}})");
  ASSERT_TRUE(null_path);
  EXPECT_FALSE(null_path->runtime.custom_binary_path);
}

TEST(ZelmRequestLogRecord, ReadingAndWriting) {
  ZelmRequestLog minimal;
  minimal.id = "r1";
  minimal.target_id = "t1";
  minimal.provider_type = "deepseek";
  minimal.requested_model = minimal.routed_model = "m";
  minimal.created_at_ms = 5;
  const auto text = json::to_json(minimal);
  EXPECT_EQ(
      text,
      R"({"id":"r1","targetId":"t1","supplierId":null,"providerType":"deepseek",)"
      R"("requestedModel":"m","routedModel":"m","stream":false,"createdAtMs":5,)"
      R"("firstResponseMs":null,"completedAtMs":null,"durationMs":null,"statusCode":null,"error":null})");
  EXPECT_EQ(json::from_json<ZelmRequestLog>(text), minimal);

  auto positional = json::from_json<ZelmRequestLog>(R"(["a","b",null,"p","m","m",false,7])");
  ASSERT_TRUE(positional) << positional.error();
  EXPECT_EQ(positional->created_at_ms, 7u);
  auto max = json::from_json<ZelmRequestLog>(
      R"({"id":"","targetId":"","providerType":"","requestedModel":"","routedModel":"","stream":true,)"
      R"("createdAtMs":18446744073709551615,"statusCode":65535,"extra":[1]})");
  ASSERT_TRUE(max) << max.error();
  EXPECT_EQ(max->status_code, 65535);

  expect_refused<ZelmRequestLog>({
      Refused{
          R"({"ID":"x","targetId":"t","providerType":"p","requestedModel":"m","routedModel":"m","stream":false,"createdAtMs":1})",
          "missing field `id`"},
      Refused{
          R"({"id":"x","targetId":"t","providerType":"p","requestedModel":"m","routedModel":"m","stream":false,"createdAtMs":1,"firstResponseMs":null,"firstResponseMs":2})",
          "duplicate field `firstResponseMs`"},
      Refused{
          R"({"id":"x","targetId":"t","providerType":"p","requestedModel":"m","routedModel":"m","stream":false,"createdAtMs":1,"statusCode":65536})",
          "invalid value"},
      Refused{
          R"({"id":"x","targetId":"t","providerType":"p","requestedModel":"m","routedModel":"m","stream":false,"createdAtMs":"1"})",
          "invalid type"},
      Refused{
          R"({"id":"x","targetId":"t","providerType":"p","requestedModel":"m","routedModel":"m","stream":false,"createdAtMs":1e3})",
          "invalid type"},
      Refused{R"(["a","b"])", "invalid length 3, expected struct ZelmRequestLog with 13 elements"},
  });
}

// The supplier test's request: an object or an array of one to three
// values; includeLive defaults to false but null is refused, while a null
// providerId counts as absent.
TEST(ZelmSupplierTestRequestRecord, AcceptedAndRefusedForms) {
  struct Accepted {
    std::string_view text;
    ZelmSupplierTestRequest expected;
  };
  for (const auto& c : {
           Accepted{R"({"supplierId":"s"})", {"s", std::nullopt, false}},
           Accepted{R"({"supplierId":"s","providerId":null,"includeLive":true,"x":1})",
                    {"s", std::nullopt, true}},
           Accepted{R"({"supplierId":"s","providerId":" p "})", {"s", " p ", false}},
           Accepted{R"(["s"])", {"s", std::nullopt, false}},
           Accepted{R"(["s","p",true])", {"s", "p", true}},
       }) {
    auto read = json::from_json<ZelmSupplierTestRequest>(c.text);
    ASSERT_TRUE(read) << c.text << " -> " << read.error();
    EXPECT_EQ(read->supplier_id, c.expected.supplier_id) << c.text;
    EXPECT_EQ(read->provider_id, c.expected.provider_id) << c.text;
    EXPECT_EQ(read->include_live, c.expected.include_live) << c.text;
  }
  expect_refused<ZelmSupplierTestRequest>({
      Refused{R"({"providerId":"p"})", "missing field `supplierId`"},
      Refused{R"({"supplierId":"s","includeLive":null})", "invalid type: null"},
      Refused{R"({"supplierId":"s","includeLive":"yes"})", "invalid type"},
      Refused{R"({"supplierId":"s","supplierId":"t"})", "duplicate field `supplierId`"},
      Refused{R"({"supplierId":5})", "invalid type"},
      Refused{R"(["s","p",false,1])", "trailing characters"},
  });
}

TEST(ZelmRuntimeStatusRecord, NineKeysInOrder) {
  ZelmRuntimeStatus status;
  status.phase = "running";
  status.base_url = "http://127.0.0.1:5";
  status.port = 5;
  status.pid = 42;
  status.binary_source = "bundled";
  status.target_count = 2;
  status.started_at_ms = 9;
  EXPECT_EQ(
      json::to_json(status),
      R"({"enabled":false,"phase":"running","baseUrl":"http://127.0.0.1:5","port":5,"pid":42,)"
      R"("binarySource":"bundled","targetCount":2,"startedAtMs":9,"lastError":null})");
}

}  // namespace
}  // namespace zazava::zelm_client
