// A child program for the platform tests; the first argument picks the job.
#include <unistd.h>

#include <boost/asio/io_context.hpp>
#include <boost/json/serialize.hpp>
#include <iostream>

#include "desktop/platform/single_instance.h"

namespace zpl = zazava::platform;

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  std::string mode = argv[1];
  if (mode == "single-instance") {
    // single-instance LOCK_DIR SOCKET_DIR ARGS...: prints "primary" and then
    // one JSON line per later launch, or exits 0 once handed off.
    zpl::LaunchRequest launch;
    for (int i = 4; i < argc; ++i)
      launch.args.emplace_back(argv[i]);
    char cwd[4096];
    launch.cwd = ::getcwd(cwd, sizeof cwd);
    auto claim = zpl::claim_single_instance({argv[2], argv[3]}, launch);
    if (!claim) {
      std::cerr << claim.error() << "\n";
      return 3;
    }
    if (std::holds_alternative<zpl::HandedOff>(*claim)) return 0;
    auto& primary = std::get<zpl::PrimaryInstance>(*claim);
    boost::asio::io_context io;
    primary.serve(io.get_executor(), [](zpl::LaunchRequest r) {
      boost::json::array args;
      for (auto& a : r.args)
        args.emplace_back(a);
      std::cout << boost::json::serialize(boost::json::object{{"args", args}, {"cwd", r.cwd}})
                << std::endl;
    });
    std::cout << "primary" << std::endl;
    io.run();
    return 0;
  }
  return 2;
}
