#include "common/net/http_client.h"

#include <curl/curl.h>
#include <fmt/format.h>

#include <algorithm>
#include <boost/asio/associated_cancellation_slot.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <memory>
#include <mutex>

namespace zazava::net {

namespace asio = boost::asio;

namespace {

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    return lower(x) == lower(y);
  });
}

void ensure_curl_initialised() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// What the callbacks see of one transfer.
struct Transfer {
  const HttpClientRequest* request = nullptr;
  const std::atomic<bool>* cancel = nullptr;
  HttpClientResponse response;
  std::size_t body_bytes = 0;
  bool head_complete = false;
  bool too_large = false;
  bool consumer_stopped = false;
};

std::string_view trim_header_part(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                           text.back() == '\n')) {
    text.remove_suffix(1);
  }
  return text;
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    // A new response head (after a redirect or an interim 1xx answer).
    transfer.response.headers.clear();
    transfer.head_complete = false;
  } else if (line == "\r\n" || line == "\n") {
    transfer.head_complete = true;
  } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
    transfer.response.headers.emplace_back(std::string(trim_header_part(line.substr(0, colon))),
                                           std::string(trim_header_part(line.substr(colon + 1))));
  }
  return size * count;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  transfer.head_complete = true;
  if (transfer.body_bytes + n > transfer.request->max_body_bytes) {
    transfer.too_large = true;
    return CURL_WRITEFUNC_ERROR;
  }
  transfer.body_bytes += n;
  if (transfer.request->on_body) {
    if (!transfer.request->on_body(std::string_view(data, n))) {
      transfer.consumer_stopped = true;
      return CURL_WRITEFUNC_ERROR;
    }
  } else {
    transfer.response.body.append(data, n);
  }
  return n;
}

int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto& transfer = *static_cast<Transfer*>(user);
  return (transfer.cancel && transfer.cancel->load()) ? 1 : 0;
}

HttpClientError::Kind classify(CURLcode code, const Transfer& transfer) {
  if (transfer.too_large) return HttpClientError::Kind::too_large;
  if (transfer.consumer_stopped) return HttpClientError::Kind::aborted;
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
      return HttpClientError::Kind::timeout;
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return HttpClientError::Kind::connect;
    case CURLE_ABORTED_BY_CALLBACK:
      return HttpClientError::Kind::aborted;
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
      return HttpClientError::Kind::setup;
    default:
      return HttpClientError::Kind::transfer;
  }
}

HttpClientError setup_error(std::string message) {
  HttpClientError error;
  error.kind = HttpClientError::Kind::setup;
  error.message = std::move(message);
  return error;
}

}  // namespace

std::optional<std::string_view> HttpClientResponse::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (equals_ignoring_ascii_case(key, name)) return std::string_view(value);
  }
  return std::nullopt;
}

HttpClientResult perform_http_request(const HttpClientRequest& request,
                                      const std::atomic<bool>* cancel) {
  ensure_curl_initialised();
  std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
  if (!easy) return std::unexpected(setup_error("failed to create a curl handle"));
  CURL* handle = easy.get();

  Transfer transfer;
  transfer.request = &request;
  transfer.cancel = cancel;
  char error_buffer[CURL_ERROR_SIZE] = {};

  curl_slist* list = nullptr;
  for (const auto& [name, value] : request.headers) {
    std::string line = name + ": " + value;
    curl_slist* appended = curl_slist_append(list, line.c_str());
    if (!appended) {
      curl_slist_free_all(list);
      return std::unexpected(setup_error("failed to build the request headers"));
    }
    list = appended;
  }
  std::unique_ptr<curl_slist, SlistDeleter> headers(list);

  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error_buffer);
  curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, request.follow_redirects ? 1L : 0L);
  curl_easy_setopt(handle, CURLOPT_MAXREDIRS, request.max_redirects);
  curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(request.total_timeout.count()));
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS,
                   static_cast<long>(request.connect_timeout.count()));
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  if (!request.user_agent.empty()) {
    curl_easy_setopt(handle, CURLOPT_USERAGENT, request.user_agent.c_str());
  }
  if (headers) curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());

  if (request.method == "HEAD") {
    curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
  } else if (request.method != "GET") {
    if (request.method != "POST") {
      curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
    const std::string& body = request.body ? *request.body : std::string();
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body.data());
  }

  curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(handle, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &transfer);
  curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);

  const CURLcode code = curl_easy_perform(handle);
  if (code != CURLE_OK) {
    HttpClientError error;
    error.kind = classify(code, transfer);
    error.head_received = transfer.head_complete;
    const std::string code_text = curl_easy_strerror(code);
    if (error.kind == HttpClientError::Kind::too_large) {
      error.message = fmt::format("response body exceeds {} bytes", request.max_body_bytes);
    } else if (error.kind == HttpClientError::Kind::aborted) {
      error.message =
          transfer.consumer_stopped ? "the body consumer ended the transfer" : "request cancelled";
    } else {
      error.message = error_buffer[0] != '\0' ? std::string(error_buffer) : code_text;
    }
    error.causes.push_back(code_text);
    return std::unexpected(std::move(error));
  }

  long status = 0;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
  transfer.response.status = static_cast<unsigned>(status);
  if (char* effective = nullptr;
      curl_easy_getinfo(handle, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective) {
    transfer.response.effective_url = effective;
  }
  return std::move(transfer.response);
}

namespace {

struct InitiateBlockingRequest {
  template <class Handler>
  void operator()(Handler handler, asio::any_io_executor blocking,
                  HttpClientRequest request) const {
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    auto slot = asio::get_associated_cancellation_slot(handler);
    if (slot.is_connected()) {
      slot.assign([cancel](asio::cancellation_type type) {
        if (type != asio::cancellation_type::none) cancel->store(true);
      });
    }
    auto home = asio::get_associated_executor(handler);
    auto work = asio::make_work_guard(home);
    asio::post(blocking, [handler = std::move(handler), request = std::move(request), cancel,
                          work = std::move(work)]() mutable {
      auto result = perform_http_request(request, cancel.get());
      auto home = work.get_executor();
      asio::dispatch(home, [handler = std::move(handler), result = std::move(result),
                            work = std::move(work)]() mutable {
        asio::get_associated_cancellation_slot(handler).clear();
        std::move(handler)(std::move(result));
      });
    });
  }
};

}  // namespace

asio::awaitable<HttpClientResult> async_http_request(HttpClientRequest request,
                                                     asio::any_io_executor blocking) {
  co_return co_await asio::async_initiate<decltype(asio::use_awaitable), void(HttpClientResult)>(
      InitiateBlockingRequest{}, asio::use_awaitable, std::move(blocking), std::move(request));
}

}  // namespace zazava::net
