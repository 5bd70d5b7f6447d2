#include "common/net/curl_transfer.h"

#include <fmt/format.h>

#include <mutex>
#include <utility>

namespace zazava::net::detail {

namespace {

std::string_view trim_header_part(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                           text.back() == '\n')) {
    text.remove_suffix(1);
  }
  return text;
}

HttpClientError setup_error(std::string message) {
  HttpClientError error;
  error.kind = HttpClientError::Kind::setup;
  error.message = std::move(message);
  return error;
}

HttpClientError::Kind classify(CURLcode code) {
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

}  // namespace

void ensure_curl_initialised() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

CurlTransfer::CurlTransfer() = default;
CurlTransfer::~CurlTransfer() = default;

std::expected<void, HttpClientError> CurlTransfer::prepare(HttpClientRequest request) {
  ensure_curl_initialised();
  request_ = std::move(request);
  easy_.reset(curl_easy_init());
  if (!easy_) return std::unexpected(setup_error("failed to create a curl handle"));
  CURL* handle = easy_.get();

  curl_slist* list = nullptr;
  for (const auto& [name, value] : request_.headers) {
    std::string line = name + ": " + value;
    curl_slist* appended = curl_slist_append(list, line.c_str());
    if (!appended) {
      curl_slist_free_all(list);
      return std::unexpected(setup_error("failed to build the request headers"));
    }
    list = appended;
  }
  header_list_.reset(list);

  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error_buffer_);
  curl_easy_setopt(handle, CURLOPT_URL, request_.url.c_str());
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, request_.follow_redirects ? 1L : 0L);
  curl_easy_setopt(handle, CURLOPT_MAXREDIRS, request_.max_redirects);
  curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(request_.total_timeout.count()));
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS,
                   static_cast<long>(request_.connect_timeout.count()));
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_TCP_KEEPALIVE, 1L);
  // The answer of a proxy's CONNECT is not the server's head.
  curl_easy_setopt(handle, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  if (!request_.user_agent.empty()) {
    curl_easy_setopt(handle, CURLOPT_USERAGENT, request_.user_agent.c_str());
  }
  if (header_list_) curl_easy_setopt(handle, CURLOPT_HTTPHEADER, header_list_.get());

  if (request_.method == "HEAD") {
    curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
  } else if (request_.method != "GET") {
    if (request_.method != "POST") {
      curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, request_.method.c_str());
    }
    if (!request_.body) request_.body.emplace();
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(request_.body->size()));
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, request_.body->data());
  }

  curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &CurlTransfer::header_callback);
  curl_easy_setopt(handle, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &CurlTransfer::body_callback);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &CurlTransfer::progress_callback);
  curl_easy_setopt(handle, CURLOPT_XFERINFODATA, this);
  curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
  return {};
}

std::size_t CurlTransfer::header_callback(char* data, std::size_t size, std::size_t count,
                                          void* user) {
  static_cast<CurlTransfer*>(user)->header_line(std::string_view(data, size * count));
  return size * count;
}

std::size_t CurlTransfer::body_callback(char* data, std::size_t size, std::size_t count,
                                        void* user) {
  return static_cast<CurlTransfer*>(user)->body_piece(data, size * count);
}

int CurlTransfer::progress_callback(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<CurlTransfer*>(user)->cancelled() ? 1 : 0;
}

void CurlTransfer::header_line(std::string_view line) {
  if (line.starts_with("HTTP/")) {
    // A new head: after a redirect or an interim 1xx answer.
    response_.headers.clear();
    return;
  }
  if (line == "\r\n" || line == "\n") {
    long status = 0;
    curl_easy_getinfo(easy_.get(), CURLINFO_RESPONSE_CODE, &status);
    if (status >= 100 && status < 200) return;
    const bool redirect = status >= 300 && status < 400 && response_.header("location");
    if (redirect && request_.follow_redirects) return;  // curl asks again
    response_.status = static_cast<unsigned>(status);
    announce_head();
    return;
  }
  if (auto colon = line.find(':'); colon != std::string_view::npos) {
    response_.headers.emplace_back(std::string(trim_header_part(line.substr(0, colon))),
                                   std::string(trim_header_part(line.substr(colon + 1))));
  }
}

void CurlTransfer::announce_head() {
  if (head_complete_) return;
  head_complete_ = true;
  on_head();
}

std::size_t CurlTransfer::body_piece(char* data, std::size_t size) {
  // A body without a head line before it (HTTP/0.9 is refused by curl, so
  // this only guards the order for subclasses).
  if (!head_complete_) {
    long status = 0;
    curl_easy_getinfo(easy_.get(), CURLINFO_RESPONSE_CODE, &status);
    response_.status = static_cast<unsigned>(status);
    announce_head();
  }
  if (body_bytes_ + size > request_.max_body_bytes) {
    too_large_ = true;
    return CURL_WRITEFUNC_ERROR;
  }
  switch (accept_body(std::string_view(data, size))) {
    case BodyVerdict::accepted:
      body_bytes_ += size;
      return size;
    case BodyVerdict::pause:
      return CURL_WRITEFUNC_PAUSE;
    case BodyVerdict::stop:
      consumer_stopped_ = true;
      return CURL_WRITEFUNC_ERROR;
  }
  return CURL_WRITEFUNC_ERROR;
}

HttpClientResult CurlTransfer::finish(CURLcode code) {
  if (code != CURLE_OK) {
    HttpClientError error;
    error.kind = too_large_          ? HttpClientError::Kind::too_large
                 : consumer_stopped_ ? HttpClientError::Kind::aborted
                                     : classify(code);
    error.head_received = head_complete_;
    const std::string code_text = curl_easy_strerror(code);
    if (error.kind == HttpClientError::Kind::too_large) {
      error.message = fmt::format("response body exceeds {} bytes", request_.max_body_bytes);
    } else if (error.kind == HttpClientError::Kind::aborted) {
      error.message =
          consumer_stopped_ ? "the body consumer ended the transfer" : "request cancelled";
    } else {
      error.message = error_buffer_[0] != '\0' ? std::string(error_buffer_) : code_text;
    }
    error.causes.push_back(code_text);
    return std::unexpected(std::move(error));
  }
  long status = 0;
  curl_easy_getinfo(easy_.get(), CURLINFO_RESPONSE_CODE, &status);
  response_.status = static_cast<unsigned>(status);
  if (char* effective = nullptr;
      curl_easy_getinfo(easy_.get(), CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective) {
    response_.effective_url = effective;
  }
  return std::move(response_);
}

}  // namespace zazava::net::detail
