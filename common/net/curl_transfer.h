#pragma once

// One libcurl exchange, shared by the blocking call (http_client.h) and the
// pooled client (pooled_http_client.h): the easy handle set up from an
// HttpClientRequest, the head of the final response as it arrives, the body
// limit, and the error that a failed transfer reports. Subclasses say where
// body bytes go.

#include <curl/curl.h>

#include <cstddef>
#include <expected>
#include <memory>
#include <string_view>

#include "common/net/http_client.h"

namespace zazava::net::detail {

void ensure_curl_initialised();

class CurlTransfer {
 public:
  // What a subclass does with a piece of the body.
  enum class BodyVerdict {
    accepted,  // taken; count it and go on
    pause,     // not taken now: curl pauses the transfer and hands the same
               // bytes again once it is resumed
    stop,      // end the transfer (Kind::aborted)
  };

  virtual ~CurlTransfer();
  CurlTransfer(const CurlTransfer&) = delete;
  CurlTransfer& operator=(const CurlTransfer&) = delete;

  // Sets the handle up for `request`, which the transfer keeps (curl reads
  // the URL and the body from it until the end).
  std::expected<void, HttpClientError> prepare(HttpClientRequest request);

  CURL* handle() const noexcept { return easy_.get(); }
  const HttpClientRequest& request() const noexcept { return request_; }
  // Headers of the final response so far; status and URL once finished.
  HttpClientResponse& response() noexcept { return response_; }
  bool head_complete() const noexcept { return head_complete_; }

  // After curl has ended the transfer with `code`: the response (status and
  // effective URL filled in) or the error. Moves the response out.
  HttpClientResult finish(CURLcode code);

 protected:
  CurlTransfer();

  virtual BodyVerdict accept_body(std::string_view bytes) = 0;
  // Once per transfer, when the head of the final response is complete
  // (interim 1xx answers and followed redirects do not count).
  virtual void on_head() {}
  // Polled while the transfer runs; true ends it (Kind::aborted).
  virtual bool cancelled() const { return false; }

 private:
  struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
  };
  struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
  };

  static std::size_t header_callback(char* data, std::size_t size, std::size_t count, void* user);
  static std::size_t body_callback(char* data, std::size_t size, std::size_t count, void* user);
  static int progress_callback(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t);

  void header_line(std::string_view line);
  std::size_t body_piece(char* data, std::size_t size);
  void announce_head();

  std::unique_ptr<CURL, EasyDeleter> easy_;
  std::unique_ptr<curl_slist, SlistDeleter> header_list_;
  HttpClientRequest request_;
  HttpClientResponse response_;
  char error_buffer_[CURL_ERROR_SIZE] = {};
  std::size_t body_bytes_ = 0;
  bool head_complete_ = false;
  bool too_large_ = false;
  bool consumer_stopped_ = false;
};

}  // namespace zazava::net::detail
