#include "common/net/extractors.h"
#include "zelm/server/middleware/layers.h"

#include "common/text/unicode_text.h"

#include <algorithm>
#include <set>

namespace zelm::server {

namespace net = zazava::net;

namespace {

// Not empty, and only ASCII letters, digits and the given punctuation.
bool consists_of(std::string_view text, std::string_view punctuation) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [&](unsigned char c) {
    return std::isalnum(c) || punctuation.find(static_cast<char>(c)) != std::string_view::npos;
  });
}

// An HTTP token (method or header name).
bool is_token(std::string_view text) {
  return consists_of(text, "!#$%&'*+-.^_`|~");
}

// The policy built from the CORS section: nothing is allowed when it is off.
struct CorsPolicy {
  bool any_origin = false;
  std::set<std::string> origins;
  std::vector<std::string> methods;  // case-sensitive tokens
  std::set<std::string> headers;     // lower case
  std::optional<std::uint32_t> max_age;
  bool credentials = false;

  bool origin_allowed(std::string_view origin) const {
    return any_origin || origins.count(std::string(origin)) != 0;
  }
};

// Characters of a URI reference (RFC 3986): an origin made of anything else
// can never equal an Origin header and is a mistake in the settings.
bool is_uri_text(std::string_view text) {
  return consists_of(text, "-._~:/?#[]@!$&'()*+,;=%");
}

std::expected<CorsPolicy, std::string> build_policy(const config::CorsConfig& cors) {
  CorsPolicy policy;
  if (!cors.enabled) return policy;
  for (const auto& origin : cors.allowed_origins) {
    if (origin == "*") {
      policy.any_origin = true;
      policy.origins.clear();
      break;
    }
    if (!is_uri_text(origin)) return std::unexpected("CORS origin is not a valid URI: " + origin);
    policy.origins.insert(origin);
  }
  for (const auto& method : cors.allowed_methods) {
    if (is_token(method)) policy.methods.push_back(method);
  }
  for (const auto& header : cors.allowed_headers) {
    if (is_token(header)) policy.headers.insert(zazava::text::to_ascii_lower(header));
  }
  policy.max_age = cors.max_age;
  policy.credentials = cors.allow_credentials;
  return policy;
}

std::string join(const std::vector<std::string>& items) {
  std::string text;
  for (const auto& item : items)
    text += (text.empty() ? "" : ", ") + item;
  return text;
}

}  // namespace

std::expected<net::Middleware, std::string> cors_layer(const config::CorsConfig& cors) {
  auto built = build_policy(cors);
  if (!built) return std::unexpected(std::move(built.error()));
  auto policy = std::make_shared<const CorsPolicy>(std::move(*built));
  return [policy](net::RequestContext& ctx,
                  const net::Next& next) -> boost::asio::awaitable<net::Outcome> {
    const auto origin = ctx.header(net::http::field::origin);
    const auto requested_method = ctx.header(net::http::field::access_control_request_method);
    if (origin && ctx.method() == net::http::verb::options && requested_method) {
      // A preflight is answered here and never reaches a route.
      bool granted = policy->origin_allowed(*origin) &&
                     std::find(policy->methods.begin(), policy->methods.end(), *requested_method) !=
                         policy->methods.end();
      if (const auto headers = ctx.header(net::http::field::access_control_request_headers)) {
        std::string_view rest = *headers;
        while (granted && !rest.empty()) {
          const auto comma = rest.find(',');
          const auto name = zazava::text::trim_white_space(rest.substr(0, comma));
          if (!name.empty() && policy->headers.count(zazava::text::to_ascii_lower(name)) == 0) {
            granted = false;
          }
          rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        }
      }
      if (!granted) {
        co_return net::make_text_response(net::http::status::bad_request,
                                          "CORS preflight request is not allowed");
      }
      net::Response response = net::make_response(net::http::status::ok);
      response.message.set(net::http::field::access_control_allow_origin, *origin);
      response.message.set(net::http::field::access_control_allow_methods, join(policy->methods));
      if (!policy->headers.empty()) {
        response.message.set(net::http::field::access_control_allow_headers,
                             join({policy->headers.begin(), policy->headers.end()}));
      }
      if (policy->max_age) {
        response.message.set(net::http::field::access_control_max_age,
                             std::to_string(*policy->max_age));
      }
      if (policy->credentials) {
        response.message.set(net::http::field::access_control_allow_credentials, "true");
      }
      response.message.set(net::http::field::vary,
                           "Origin, Access-Control-Request-Method, Access-Control-Request-Headers");
      co_return response;
    }
    auto outcome = co_await next(ctx);
    if (outcome && origin && policy->origin_allowed(*origin)) {
      outcome->message.set(net::http::field::access_control_allow_origin, *origin);
      outcome->message.set(net::http::field::vary, "Origin");
      if (policy->credentials) {
        outcome->message.set(net::http::field::access_control_allow_credentials, "true");
      }
    }
    co_return outcome;
  };
}

}  // namespace zelm::server
