// Entry point of the desktop program: the process role is decided by the
// first argument before anything else exists; otherwise the desktop runs.
// The job supervisor comes first of all: it stands in for a child of the
// runtime job and must not touch anything of the program's own.

#include <cstdio>
#include <string>
#include <vector>

#include "common/process/job_supervisor.h"
#include "common/process/runtime_job.h"
#include "desktop/app/desktop_run.h"
#include "desktop/app/process_roles.h"

int main(int argc, char** argv) {
  if (zazava::process::is_job_supervisor_role(argc, argv))
    return zazava::process::run_job_supervisor(argc, argv);
  zazava::process::enable_runtime_job_supervisor();
  std::vector<std::string> args(argv, argv + argc);
  const auto decision =
      zazava::app::decide_process_entry(args, zazava::app::process_role_candidates());
  if (decision.kind == zazava::app::EntryDecision::Kind::exit) {
    if (!decision.error_message.empty())
      std::fprintf(stderr, "%s\n", decision.error_message.c_str());
    return decision.exit_status;
  }
  return zazava::app::run_desktop(args);
}
