#pragma once

// The little HTTP/1.1 framing the load programs need: where a message's
// head ends and how long its body is (Content-Length or chunked).

#include <cstddef>
#include <optional>
#include <string_view>

namespace zazava::bench {

// The value of Content-Length in `head` (up to the blank line), if any.
std::optional<std::size_t> content_length(std::string_view head);

bool is_chunked(std::string_view head);

// The size of the complete message at the start of `data`, or none while it
// is still incomplete.
std::optional<std::size_t> complete_message_size(std::string_view data);

}  // namespace zazava::bench
