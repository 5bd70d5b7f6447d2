#pragma once

// Takes one front-end call from a window's socket to its command's body and
// the answer back: the permission check, then the one dispatcher that
// matches the name against the catalogue.

#include "desktop/bridge/command_registry.h"
#include "desktop/bridge/invocation.h"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

namespace zazava::bridge {

class CommandDispatcher {
 public:
  // Task commands run on `runtime`; `registry` must outlive the dispatcher.
  CommandDispatcher(const CommandRegistry& registry, boost::asio::any_io_executor runtime)
      : registry_(registry), runtime_(std::move(runtime)) {}

  // The dispatcher proper. False when the name is no catalogue command: the
  // call is released unanswered. Otherwise the command's entry owns the call:
  // a direct command has answered when this completes; a task command has
  // been started and answers when it ends.
  boost::asio::awaitable<bool> dispatch(Invocation invocation, Reply reply) const;

  // The whole road of one call as a page sees it: plug-in commands go to
  // their plug-in; a call the permission set does not grant is refused with
  // "Command {} not allowed by ACL"; a granted name that the dispatcher does
  // not know is refused with "Command {} not found". Completes when a direct
  // command has answered or a task has started.
  boost::asio::awaitable<void> handle(Invocation invocation, Reply reply) const;

 private:
  const CommandRegistry& registry_;
  boost::asio::any_io_executor runtime_;
};

}  // namespace zazava::bridge
