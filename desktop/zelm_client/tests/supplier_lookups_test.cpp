// The hosts the sidecar is started to trust: only those of the suppliers the
// desktop routes through it, in the form the sidecar compares.

#include <gtest/gtest.h>

#include "desktop/zelm_client/supplier_lookups.h"
#include "desktop/zelm_client/tests/zelm_test_support.h"

namespace zazava::zelm_client {
namespace {

using testing::chat_supplier;
using testing::routed_config;

TEST(TrustedUpstreamHosts, OnlyTheSuppliersRoutedThroughZelm) {
  app_state::ZelmStore store;
  store.runtime.enabled = true;
  std::vector<app_state::SupplierDefinition> suppliers;
  auto add = [&](std::string id, std::string base_url, bool with_config) {
    suppliers.push_back(chat_supplier(id, std::move(base_url)));
    if (with_config) store.suppliers.push_back(routed_config(std::move(id)));
  };
  add("local", " http://127.0.0.1:11434/v1 ", true);
  add("lan", "http://192.168.1.20:8000/v1", true);
  add("same-host", "http://127.0.0.1:9000/v1", true);
  add("named", "http://GPU-Box.LAN:8000/v1", true);
  add("v6", "http://[::1]:8000/v1", true);
  add("short-ipv4", "http://10.1:8000/v1", true);
  add("comma", "http://a,b:8000/v1", true);
  add("broken", "not a url", true);
  add("unrouted", "http://10.0.0.7/v1", false);
  add("disabled", "http://10.0.0.8/v1", true);
  store.suppliers.back().enabled = false;
  add("no-type", "http://10.0.0.9/v1", true);
  store.suppliers.back().provider_type = "  ";
  add("responses", "http://10.0.0.10/v1", true);
  suppliers.back().wire_api = "responses";

  EXPECT_EQ(
      zelm_trusted_upstream_hosts(store, suppliers),
      (std::vector<std::string>{"10.0.0.1", "127.0.0.1", "192.168.1.20", "::1", "gpu-box.lan"}));
  store.runtime.enabled = false;
  EXPECT_TRUE(zelm_trusted_upstream_hosts(store, suppliers).empty());
}

}  // namespace
}  // namespace zazava::zelm_client
