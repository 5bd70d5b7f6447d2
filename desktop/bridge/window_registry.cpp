#include "desktop/bridge/window_registry.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <cstdlib>

#include <spdlog/spdlog.h>

namespace zazava::bridge {

std::string make_bridge_token() {
  std::array<unsigned char, 32> bytes{};
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
    // Without randomness no token can be trusted; running on would hand
    // every native command to whoever guesses.
    spdlog::critical("[zazava bridge] no random bytes for a window token");
    std::abort();
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string token;
  token.reserve(bytes.size() * 2);
  for (unsigned char byte : bytes) {
    token.push_back(kHex[byte >> 4]);
    token.push_back(kHex[byte & 0x0f]);
  }
  return token;
}

std::string WindowRegistry::add(std::string_view window_label, std::string_view webview_label) {
  WindowRegistration registration{std::string(window_label), std::string(webview_label),
                                  make_bridge_token()};
  std::string token = registration.token;
  std::lock_guard lock(mutex_);
  std::erase_if(registrations_, [&](const auto& r) { return r.webview_label == webview_label; });
  registrations_.push_back(std::move(registration));
  return token;
}

bool WindowRegistry::remove(std::string_view webview_label) {
  std::lock_guard lock(mutex_);
  return std::erase_if(registrations_,
                       [&](const auto& r) { return r.webview_label == webview_label; }) > 0;
}

std::optional<WindowRegistration> WindowRegistry::admit(std::string_view label,
                                                        std::string_view token) const {
  std::lock_guard lock(mutex_);
  std::optional<WindowRegistration> admitted;
  for (const auto& registration : registrations_) {
    if (registration.window_label != label && registration.webview_label != label) continue;
    const bool same = registration.token.size() == token.size() &&
                      CRYPTO_memcmp(registration.token.data(), token.data(), token.size()) == 0;
    if (same) admitted = registration;
  }
  return admitted;
}

std::vector<std::string> WindowRegistry::webview_labels() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> labels;
  for (const auto& registration : registrations_)
    labels.push_back(registration.webview_label);
  return labels;
}

bool WindowRegistry::contains(std::string_view webview_label) const {
  std::lock_guard lock(mutex_);
  return std::any_of(registrations_.begin(), registrations_.end(),
                     [&](const auto& r) { return r.webview_label == webview_label; });
}

}  // namespace zazava::bridge
