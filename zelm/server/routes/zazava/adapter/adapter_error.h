#pragma once

#include <cstdint>
#include <string>

namespace zelm::target_route {

// A refusal of the Responses adapter or of the request reader. Every refusal
// of the request conversion has status 400; the first one ends the request.
struct AdapterError {
  std::string message;
  std::string code;
  std::uint16_t status = 400;

  bool operator==(const AdapterError&) const = default;
};

inline AdapterError bad_request(std::string message, std::string code) {
  return AdapterError{std::move(message), std::move(code), 400};
}

}  // namespace zelm::target_route
