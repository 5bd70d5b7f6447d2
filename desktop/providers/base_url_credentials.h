#pragma once
// Supplier base URLs go to the agent on its command line
// (`-c model_providers.<id>.base_url=...`), where every local process can
// read them: a credential written into the URL would be exposed there. The
// supplier's token has its own field, which reaches the agent through its
// environment only.

#include <optional>
#include <string>
#include <string_view>

namespace zazava::providers {

// What credential `base_url` carries, as a short phrase for an error ("用户名或
// 密码" for user info, "查询参数 `api_key`" for a query parameter whose
// name, percent-decoded and without case, contains "key", "token", "secret"
// or "password"), or nothing. Other query parameters (`api-version`, ...)
// are no credential.
std::optional<std::string> base_url_credential(std::string_view base_url);

// The error for a supplier whose base URL carries a credential, naming the
// supplier but never the URL.
std::string base_url_credential_error(std::string_view supplier_name, std::string_view credential);

}  // namespace zazava::providers
