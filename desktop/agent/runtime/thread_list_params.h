#pragma once
// What every "thread/list" request of this program asks of the agent besides
// its own paging and folder.

#include <boost/json/object.hpp>

namespace zazava::agent {

// Widens a "thread/list" request to the threads of every model provider
// (`modelProviders` empty). Without the field the agent lists only the
// threads of its own default provider, which is what a lookup or scan
// session runs on: the threads of a provider configured in this program
// would be missing, and shown by their raw ids.
void ask_every_model_provider(boost::json::object& params);

}  // namespace zazava::agent
