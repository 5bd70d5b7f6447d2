#include "desktop/platform/shell_integration.h"

#include <fmt/format.h>
#include <atomic>
#include <boost/asio/io_context.hpp>

#include "common/log/log.h"
#include "common/process/child_process.h"
#include "common/util/atomic_file.h"
#include "desktop/platform/desktop_entry.h"

namespace zazava::platform {

namespace {

constexpr std::string_view kLogTarget = "zazava_lib::platform::shell";

std::optional<std::filesystem::path> find_tool(const ShellContext& context, std::string_view name) {
  auto path = context.env.find("PATH");
  return process::find_executable(std::string(name),
                                  path == context.env.end() ? "/usr/bin:/bin" : path->second);
}

// Runs a tool with argv only and returns what it printed; a start failure or
// a non-zero exit is an error naming the tool.
std::expected<process::CapturedRun, std::string> run_tool(const ShellContext& context,
                                                          const std::filesystem::path& tool,
                                                          std::vector<std::string> args) {
  process::SpawnOptions options;
  options.program = tool;
  options.args = std::move(args);
  options.env = context.env;
  process::strip_zazava_variables(*options.env);
  options.stderr_ = process::Stdio::null();
  return process::run_captured(std::move(options));
}

std::expected<void, std::string> write_entry(const std::filesystem::path& file,
                                             const std::string& text) {
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  if (ec)
    return std::unexpected(
        fmt::format("failed to create {}: {}", file.parent_path().string(), ec.message()));
  return write_file_atomically(file, text, 0644);
}

class LinuxDeepLinks final : public DeepLinks {
 public:
  LinuxDeepLinks(ShellContext c, const std::vector<std::string>& start_args)
      : DeepLinks(start_args), context_(std::move(c)) {}
  std::expected<void, std::string> register_scheme(std::string_view scheme) override {
    const std::string mime = fmt::format("x-scheme-handler/{}", scheme);
    auto file = context_.paths.data_home / "applications" / desktop_entry_file_name();
    auto written = write_entry(
        file, desktop_entry_text(context_.display_name, {context_.executable.string(), "%u"},
                                 {"NoDisplay=true", "Terminal=false", "MimeType=" + mime + ";"}));
    if (!written) return written;
    auto xdg_mime = find_tool(context_, "xdg-mime");
    if (!xdg_mime) return std::unexpected(std::string("xdg-mime is not installed"));
    auto run = run_tool(context_, *xdg_mime, {"default", desktop_entry_file_name(), mime});
    if (!run) return std::unexpected(run.error());
    if (!run->status.success()) {
      return std::unexpected(fmt::format("xdg-mime failed: {}", run->status.describe()));
    }
    return {};
  }

 private:
  ShellContext context_;
};

class LinuxAutostart final : public Autostart {
 public:
  explicit LinuxAutostart(ShellContext c) : context_(std::move(c)) {}
  std::filesystem::path file() const {
    return context_.paths.config_home / "autostart" / desktop_entry_file_name();
  }
  std::expected<void, std::string> enable() override {
    return write_entry(file(),
                       desktop_entry_text(context_.display_name, {context_.executable.string()},
                                          {"Terminal=false", "X-GNOME-Autostart-enabled=true"}));
  }
  std::expected<void, std::string> disable() override {
    std::error_code ec;
    std::filesystem::remove(file(), ec);
    if (ec)
      return std::unexpected(fmt::format("failed to remove {}: {}", file().string(), ec.message()));
    return {};
  }
  bool is_enabled() const override {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file(), ec)) return false;
    // The session's own settings switch an entry off without removing it.
    auto text = read_file(file());
    return text && !desktop_entry_sets(*text, "Hidden", "true") &&
           !desktop_entry_sets(*text, "X-GNOME-Autostart-enabled", "false");
  }

 private:
  ShellContext context_;
};

class LinuxNotifier final : public Notifier {
 public:
  explicit LinuxNotifier(ShellContext c) : context_(std::move(c)) {}
  std::expected<void, std::string> notify(std::string_view title, std::string_view body) override {
    auto tool = find_tool(context_, "notify-send");
    if (!tool)
      return std::unexpected(
          std::string("notifications unavailable: notify-send is not installed"));
    // "--" ends the options: a title beginning with "-" stays a title.
    auto run = run_tool(
        context_, *tool,
        {"--app-name=" + context_.display_name, "--", std::string(title), std::string(body)});
    if (!run) return std::unexpected(run.error());
    if (!run->status.success()) {
      return std::unexpected(
          fmt::format("notification failed: notify-send {}", run->status.describe()));
    }
    return {};
  }

 private:
  ShellContext context_;
};

class LinuxOpener final : public Opener {
 public:
  explicit LinuxOpener(ShellContext c) : context_(std::move(c)) {}
  std::expected<void, std::string> open(std::string_view target) override {
    if (target.empty()) return std::unexpected(std::string("nothing to open"));
    // xdg-open takes options; a target must never be read as one.
    if (target.front() == '-') return std::unexpected(fmt::format("refusing to open {}", target));
    auto tool = find_tool(context_, "xdg-open");
    if (!tool) return std::unexpected(std::string("xdg-open is not installed"));
    process::SpawnOptions options;
    options.program = *tool;
    options.args = {std::string(target)};
    options.env = context_.env;
    process::strip_zazava_variables(*options.env);
    options.stdout_ = process::Stdio::null();
    options.stderr_ = process::Stdio::null();
    // The opened program belongs to the user, not to us: its own session.
    options.group = process::ProcessGroup::new_session();
    boost::asio::io_context io;
    auto child = process::spawn_process(io.get_executor(), options);
    if (!child) return std::unexpected(child.error());
    child->detach();
    return {};
  }

 private:
  ShellContext context_;
};

class LinuxDialogs final : public Dialogs {
 public:
  explicit LinuxDialogs(ShellContext c) : context_(std::move(c)) {
    if (auto z = find_tool(context_, "zenity")) {
      tool_ = *z;
      zenity_ = true;
    } else if (auto k = find_tool(context_, "kdialog")) {
      tool_ = *k;
    }
  }

  std::expected<std::vector<std::filesystem::path>, std::string> choose_files(
      const FileDialogOptions& o) override {
    if (tool_.empty()) return unavailable<std::vector<std::filesystem::path>>();
    std::vector<std::string> args;
    if (zenity_) {
      args = {"--file-selection", "--title=" + o.title, "--separator=\n"};
      if (o.directory) args.push_back("--directory");
      if (o.multiple && !o.save) args.push_back("--multiple");
      if (o.save) args.push_back("--save");
      if (!o.default_path.empty()) args.push_back("--filename=" + o.default_path);
    } else {
      args = {o.save        ? "--getsavefilename"
              : o.directory ? "--getexistingdirectory"
                            : "--getopenfilename",
              o.default_path.empty() ? "." : o.default_path};
      if (o.multiple && !o.save && !o.directory)
        args.insert(args.begin(), {"--multiple", "--separate-output"});
      args.push_back("--title");
      args.push_back(o.title);
    }
    auto run = run_tool(context_, tool_, args);
    if (!run) return std::unexpected(run.error());
    std::vector<std::filesystem::path> chosen;
    if (run->status.code == 1) return chosen;  // cancelled
    if (!run->status.success()) return failed<std::vector<std::filesystem::path>>(run->status);
    std::size_t start = 0;
    while (start < run->out.size()) {
      auto end = run->out.find('\n', start);
      if (end == std::string::npos) end = run->out.size();
      if (end > start) chosen.emplace_back(run->out.substr(start, end - start));
      start = end + 1;
    }
    return chosen;
  }

  std::expected<void, std::string> message(MessageLevel level, std::string_view title,
                                           std::string_view text) override {
    if (tool_.empty()) return unavailable<void>();
    std::vector<std::string> args;
    if (zenity_) {
      const char* kind = level == MessageLevel::error     ? "--error"
                         : level == MessageLevel::warning ? "--warning"
                                                          : "--info";
      args = {kind, "--title=" + std::string(title), "--text=" + std::string(text), "--no-markup"};
    } else {
      const char* kind = level == MessageLevel::error     ? "--error"
                         : level == MessageLevel::warning ? "--sorry"
                                                          : "--msgbox";
      args = {kind, std::string(text), "--title", std::string(title)};
    }
    auto run = run_tool(context_, tool_, args);
    if (!run) return std::unexpected(run.error());
    return {};
  }

  std::expected<bool, std::string> confirm(std::string_view title, std::string_view text) override {
    if (tool_.empty()) return unavailable<bool>();
    std::vector<std::string> args =
        zenity_
            ? std::vector<std::string>{"--question", "--title=" + std::string(title),
                                       "--text=" + std::string(text), "--no-markup"}
            : std::vector<std::string>{"--yesno", std::string(text), "--title", std::string(title)};
    auto run = run_tool(context_, tool_, args);
    if (!run) return std::unexpected(run.error());
    if (run->status.code == 0) return true;
    if (run->status.code == 1) return false;
    return failed<bool>(run->status);
  }

 private:
  template <typename T>
  static std::expected<T, std::string> unavailable() {
    return std::unexpected(
        std::string("dialogs unavailable: neither zenity nor kdialog is installed"));
  }
  template <typename T>
  std::expected<T, std::string> failed(const process::ExitStatus& status) const {
    return std::unexpected(
        fmt::format("dialog failed: {} {}", tool_.filename().string(), status.describe()));
  }

  ShellContext context_;
  std::filesystem::path tool_;
  bool zenity_ = false;
};

class LinuxProcessControl final : public ProcessControl {
 public:
  explicit LinuxProcessControl(std::function<void(int)> request_exit)
      : request_exit_(std::move(request_exit)) {}
  void exit(int code) override { request_exit_(code); }
  void restart() override {
    restart_ = true;
    request_exit_(0);
  }
  bool restart_requested() const override { return restart_; }

 private:
  std::function<void(int)> request_exit_;
  std::atomic<bool> restart_{false};
};

}  // namespace

std::vector<std::string> deep_links_in(const std::vector<std::string>& args,
                                       std::string_view scheme) {
  std::vector<std::string> links;
  const std::string prefix = std::string(scheme) + ":";
  for (const auto& a : args) {
    if (a.starts_with(prefix)) links.push_back(a);
  }
  return links;
}

DeepLinks::DeepLinks(const std::vector<std::string>& start_args)
    : current_(deep_links_in(start_args)) {}

std::vector<std::string> DeepLinks::current() const {
  return current_;
}

void DeepLinks::listen(Listener listener) {
  std::lock_guard lock(mutex_);
  listeners_.push_back(std::move(listener));
}

std::vector<std::string> DeepLinks::deliver(const std::vector<std::string>& args) {
  auto links = deep_links_in(args);
  if (links.empty()) return links;
  std::vector<Listener> listeners;
  {
    std::lock_guard lock(mutex_);
    listeners = listeners_;
  }
  for (const auto& listener : listeners)
    listener(links);
  return links;
}

std::unique_ptr<DeepLinks> make_linux_deep_links(ShellContext c,
                                                 const std::vector<std::string>& start_args) {
  return std::make_unique<LinuxDeepLinks>(std::move(c), start_args);
}
std::unique_ptr<Autostart> make_linux_autostart(ShellContext c) {
  return std::make_unique<LinuxAutostart>(std::move(c));
}
std::unique_ptr<Notifier> make_linux_notifier(ShellContext c) {
  return std::make_unique<LinuxNotifier>(std::move(c));
}
std::unique_ptr<Opener> make_linux_opener(ShellContext c) {
  return std::make_unique<LinuxOpener>(std::move(c));
}
std::unique_ptr<Dialogs> make_linux_dialogs(ShellContext c) {
  return std::make_unique<LinuxDialogs>(std::move(c));
}
std::unique_ptr<ProcessControl> make_linux_process_control(std::function<void(int)> request_exit) {
  return std::make_unique<LinuxProcessControl>(std::move(request_exit));
}

std::optional<std::string> finish_restart_if_requested(const ProcessControl& control,
                                                       const std::filesystem::path& executable,
                                                       const std::vector<std::string>& args) {
  if (!control.restart_requested()) return std::nullopt;
  log::logger(kLogTarget)->info("[zazava app] restarting {}", executable.string());
  log::flush_logs();
  return process::replace_process_image(executable, args);
}

}  // namespace zazava::platform
