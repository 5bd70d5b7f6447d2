#include "tests/fakes/fake_release_feed.h"

#include <fmt/format.h>
#include <zlib.h>

#include <boost/asio/io_context.hpp>
#include <boost/json/object.hpp>
#include <boost/json/serialize.hpp>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "common/net/http_server.h"

namespace zazava::testing {

namespace asio = boost::asio;
namespace http = net::http;

namespace {

void put_octal(char* field, std::size_t width, std::uint64_t value) {
  std::string text = fmt::format("{:0{}o}", value, width - 1);
  std::memcpy(field, text.data(), width - 1);
  field[width - 1] = '\0';
}

std::string tar_header(const TarMember& member) {
  std::string header(512, '\0');
  std::memcpy(header.data(), member.name.data(), std::min<std::size_t>(member.name.size(), 100));
  put_octal(header.data() + 100, 8, member.mode);
  put_octal(header.data() + 108, 8, 0);
  put_octal(header.data() + 116, 8, 0);
  put_octal(header.data() + 124, 12, member.type == '2' ? 0 : member.content.size());
  put_octal(header.data() + 136, 12, 0);
  header[156] = member.type;
  if (member.type == '2') {
    std::memcpy(header.data() + 157, member.content.data(),
                std::min<std::size_t>(member.content.size(), 100));
  }
  std::memcpy(header.data() + 257,
              "ustar\0"
              "00",
              8);
  std::memset(header.data() + 148, ' ', 8);
  unsigned sum = 0;
  for (unsigned char c : header)
    sum += c;
  std::string checksum = fmt::format("{:06o}", sum);
  std::memcpy(header.data() + 148, checksum.data(), 6);
  header[154] = '\0';
  header[155] = ' ';
  return header;
}

std::string gzip(const std::string& data) {
  z_stream stream{};
  if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2");
  }
  std::string out(deflateBound(&stream, data.size()) + 64, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

}  // namespace

std::string make_tar_gz(const std::vector<TarMember>& members) {
  std::string tar;
  for (const auto& member : members) {
    tar += tar_header(member);
    if (member.type == '2') continue;
    tar += member.content;
    tar.append((512 - member.content.size() % 512) % 512, '\0');
  }
  tar.append(1024, '\0');
  return gzip(tar);
}

std::string fake_codex_script(const std::string& version) {
  return "#!/bin/sh\n"
         "if [ \"$1\" = \"--version\" ]; then echo \"codex-cli " +
         version +
         "\"; exit 0; fi\n"
         "if [ \"$1\" = \"app-server\" ]; then echo usage; exit 0; fi\n"
         "exit 2\n";
}

struct FakeReleaseFeed::Impl {
  asio::io_context io;
  std::shared_ptr<net::Application> app = std::make_shared<net::Application>();
  std::unique_ptr<net::HttpServer> server;
  std::thread thread;
  unsigned short port = 0;

  mutable std::mutex lock;
  std::optional<FakeAnswer> official;
  std::optional<FakeAnswer> fallback;
  std::map<std::string, std::string> assets;
  std::map<std::string, int> hits;

  void count(std::string_view path) {
    std::lock_guard guard(lock);
    ++hits[std::string(path)];
  }

  net::Response answer(const std::optional<FakeAnswer>& source) {
    std::lock_guard guard(lock);
    if (!source) return net::make_response(http::status::not_found);
    auto response = net::make_response(static_cast<http::status>(source->status), source->body);
    if (!source->content_type.empty()) {
      response.message.set(http::field::content_type, source->content_type);
    } else {
      response.message.erase(http::field::content_type);
    }
    return response;
  }
};

FakeReleaseFeed::FakeReleaseFeed() : impl_(std::make_unique<Impl>()) {
  auto* impl = impl_.get();
  auto& router = impl->app->router();
  router.route(http::verb::get, "/repos/dadeze/codex/releases/latest",
               [impl](net::RequestContext& ctx) -> asio::awaitable<net::Outcome> {
                 impl->count(ctx.path());
                 co_return impl->answer(impl->official);
               });
  router.route(http::verb::get, "/api/codex/releases/latest",
               [impl](net::RequestContext& ctx) -> asio::awaitable<net::Outcome> {
                 impl->count(ctx.path());
                 co_return impl->answer(impl->fallback);
               });
  router.route(http::verb::get, "/download/{name}",
               [impl](net::RequestContext& ctx) -> asio::awaitable<net::Outcome> {
                 impl->count(ctx.path());
                 std::string name(ctx.path_param("name").value_or(""));
                 std::lock_guard guard(impl->lock);
                 auto it = impl->assets.find(name);
                 if (it == impl->assets.end())
                   co_return net::make_response(http::status::not_found);
                 co_return net::make_response(http::status::ok, it->second,
                                              "application/octet-stream");
               });
  impl->server = std::make_unique<net::HttpServer>(impl->io.get_executor(), impl->app);
  if (!impl->server->listen({asio::ip::make_address("127.0.0.1"), 0})) {
    throw std::runtime_error("fake release feed cannot listen");
  }
  impl->port = impl->server->local_endpoints().at(0).port();
  impl->server->start();
  impl->thread = std::thread([impl] { impl->io.run(); });
}

FakeReleaseFeed::~FakeReleaseFeed() {
  impl_->server->stop_handle().request_stop(false);
  impl_->io.stop();
  impl_->thread.join();
}

std::string FakeReleaseFeed::base_url() const {
  return "http://127.0.0.1:" + std::to_string(impl_->port);
}

void FakeReleaseFeed::set_official(FakeAnswer answer) {
  std::lock_guard guard(impl_->lock);
  impl_->official = std::move(answer);
}

void FakeReleaseFeed::set_fallback(FakeAnswer answer) {
  std::lock_guard guard(impl_->lock);
  impl_->fallback = std::move(answer);
}

void FakeReleaseFeed::set_asset(const std::string& name, std::string bytes) {
  std::lock_guard guard(impl_->lock);
  impl_->assets[name] = std::move(bytes);
}

std::string FakeReleaseFeed::asset_url(const std::string& name) const {
  return base_url() + "/download/" + name;
}

std::string FakeReleaseFeed::github_release_json(const std::string& tag,
                                                 const std::string& asset_name, std::uint64_t size,
                                                 const std::optional<std::string>& sha256) const {
  boost::json::object asset{{"name", asset_name},
                            {"size", size},
                            {"browser_download_url", asset_url(asset_name)},
                            {"content_type", "application/gzip"}};
  if (sha256) asset["digest"] = "sha256:" + *sha256;
  boost::json::object release{{"tag_name", tag},
                              {"name", tag},
                              {"prerelease", false},
                              {"assets", boost::json::array{asset}}};
  return boost::json::serialize(release);
}

int FakeReleaseFeed::hits(const std::string& path) const {
  std::lock_guard guard(impl_->lock);
  auto it = impl_->hits.find(path);
  return it == impl_->hits.end() ? 0 : it->second;
}

}  // namespace zazava::testing
