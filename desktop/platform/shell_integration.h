#pragma once

// The desktop-shell facilities the program takes from its host system, each
// one small interface with a Linux implementation. Code outside platform/
// calls these interfaces only.

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/process/environment.h"
#include "desktop/platform/app_paths.h"

namespace zazava::platform {

// What the Linux implementations need to know about the program and its host.
struct ShellContext {
  AppPaths paths;
  std::filesystem::path executable;  // the program, for desktop entries and restarts
  std::string display_name = "Zazava";
  // The environment tools are looked up in and run with.
  process::Environment env;
};

// ---- deep links ("zazava://...")
inline constexpr std::string_view kDeepLinkScheme = "zazava";

// The deep-link facility: the links the program was started with, and the
// links later launches hand over ("deep-link://new-url"), told to whoever
// listens. Links are the arguments that are URLs of the program's scheme.
class DeepLinks {
 public:
  using Listener = std::function<void(const std::vector<std::string>& links)>;

  explicit DeepLinks(const std::vector<std::string>& start_args);
  virtual ~DeepLinks() = default;
  // Makes the system open `scheme` URLs with this program. Best effort: the
  // caller logs a failure and goes on.
  virtual std::expected<void, std::string> register_scheme(std::string_view scheme) = 0;

  // The links of the program's own command line, in order.
  std::vector<std::string> current() const;
  // `listener` hears every later batch of links, on the thread that delivers
  // them; listeners stay for the life of the facility.
  void listen(Listener listener);
  // A later launch's arguments: when they hold links, every listener gets
  // them (in argument order). Returns the links found.
  std::vector<std::string> deliver(const std::vector<std::string>& args);

 private:
  std::vector<std::string> current_;
  mutable std::mutex mutex_;
  std::vector<Listener> listeners_;
};
// `start_args` are the program's arguments without the program path.
std::unique_ptr<DeepLinks> make_linux_deep_links(ShellContext context,
                                                 const std::vector<std::string>& start_args);

// The arguments that are URLs of `scheme` ("zazava:..."), in order.
std::vector<std::string> deep_links_in(const std::vector<std::string>& args,
                                       std::string_view scheme = kDeepLinkScheme);

// ---- start at login
// An XDG autostart entry starting the program with no arguments; an entry
// marked Hidden=true or X-GNOME-Autostart-enabled=false (the session's own
// settings) counts as disabled, and enable() replaces it.
class Autostart {
 public:
  virtual ~Autostart() = default;
  virtual std::expected<void, std::string> enable() = 0;
  virtual std::expected<void, std::string> disable() = 0;
  virtual bool is_enabled() const = 0;
};
std::unique_ptr<Autostart> make_linux_autostart(ShellContext context);

// ---- system notifications
class Notifier {
 public:
  virtual ~Notifier() = default;
  virtual std::expected<void, std::string> notify(std::string_view title,
                                                  std::string_view body) = 0;
};
std::unique_ptr<Notifier> make_linux_notifier(ShellContext context);

// ---- opening files and URLs with the user's programs
class Opener {
 public:
  virtual ~Opener() = default;
  // `target` is a URL or a path; it is handed over as one argument, never
  // through a shell.
  virtual std::expected<void, std::string> open(std::string_view target) = 0;
};
std::unique_ptr<Opener> make_linux_opener(ShellContext context);

// ---- file and message dialogs
struct FileDialogOptions {
  std::string title;
  bool directory = false;  // pick a folder instead of files
  bool multiple = false;
  bool save = false;  // a save dialog (one file, may not exist yet)
  std::string default_path;
};
enum class MessageLevel { info, warning, error };

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // The chosen paths; an empty list when the user cancelled.
  virtual std::expected<std::vector<std::filesystem::path>, std::string> choose_files(
      const FileDialogOptions& options) = 0;
  virtual std::expected<void, std::string> message(MessageLevel level, std::string_view title,
                                                   std::string_view text) = 0;
  // True for OK/Yes, false for Cancel/No.
  virtual std::expected<bool, std::string> confirm(std::string_view title,
                                                   std::string_view text) = 0;
};
// Uses zenity, else kdialog; without either every call fails with
// "dialogs unavailable: neither zenity nor kdialog is installed".
std::unique_ptr<Dialogs> make_linux_dialogs(ShellContext context);

// ---- exit and restart requested by the front end
class ProcessControl {
 public:
  virtual ~ProcessControl() = default;
  virtual void exit(int code) = 0;
  // Asks for an exit; the program then replaces itself with a fresh start
  // (see finish_restart_if_requested).
  virtual void restart() = 0;
  virtual bool restart_requested() const = 0;
};
// `request_exit` ends the event loop in order (the run's exit steps run).
std::unique_ptr<ProcessControl> make_linux_process_control(
    std::function<void(int code)> request_exit);

// Called last, after the exit steps: when a restart was asked for, replaces
// the process with a new run of `executable` with `args` (the lock file and
// the runtime job close on exec). Returns only when that failed, with why.
std::optional<std::string> finish_restart_if_requested(const ProcessControl& control,
                                                       const std::filesystem::path& executable,
                                                       const std::vector<std::string>& args);

}  // namespace zazava::platform
