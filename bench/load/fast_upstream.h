#pragma once

// A supplier that answers fast enough never to be the bottleneck of a
// latency bench: one thread, epoll, keep-alive HTTP/1.1, every answer a
// prepared byte string chosen by the request's path and whether its body
// asks for a stream. No allocation or parsing beyond finding the header end
// and Content-Length.

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <thread>

namespace zazava::bench {

struct PreparedAnswers {
  // Keyed by request path; the stream answer is used when the request body
  // holds "\"stream\":true".
  std::map<std::string, std::string> whole;
  std::map<std::string, std::string> stream;
};

class FastUpstream {
 public:
  // Listens on 127.0.0.1 (a free port) and serves on its own thread, pinned
  // to `cpu` when it is not negative.
  FastUpstream(PreparedAnswers answers, int cpu);
  ~FastUpstream();
  FastUpstream(const FastUpstream&) = delete;
  FastUpstream& operator=(const FastUpstream&) = delete;

  std::uint16_t port() const { return port_; }

  // A complete HTTP/1.1 200 answer with Content-Length.
  static std::string http_answer(std::string_view content_type, std::string_view body);

 private:
  void serve();

  PreparedAnswers answers_;
  int listener_ = -1;
  int epoll_ = -1;
  int wake_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace zazava::bench
