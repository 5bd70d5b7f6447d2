#pragma once

// Small helpers of the codex set-up tests: running a coroutine to its end,
// writing files and executables, and environments built from scratch.

#include <sys/stat.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>
#include <filesystem>
#include <fstream>
#include <string>

#include "desktop/codex_setup/codex_environment.h"

namespace zazava::codex_setup::testing {

template <class T>
T run_sync(boost::asio::awaitable<T> task) {
  boost::asio::io_context io;
  auto future = boost::asio::co_spawn(io, std::move(task), boost::asio::use_future);
  io.run();
  return future.get();
}

inline void write_file(const std::filesystem::path& path, const std::string& content,
                       unsigned mode = 0644) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
  ::chmod(path.c_str(), mode);
}

inline std::string read_file_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Only the variables given; no project install folder unless given.
inline CodexEnvironment environment(process::Environment variables) {
  return CodexEnvironment(std::move(variables));
}
inline CodexEnvironment environment(process::Environment variables,
                                    std::filesystem::path project_dir) {
  return CodexEnvironment(std::move(variables), std::move(project_dir));
}

}  // namespace zazava::codex_setup::testing
