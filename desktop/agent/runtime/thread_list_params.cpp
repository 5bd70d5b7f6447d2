#include "desktop/agent/runtime/thread_list_params.h"

#include <boost/json/array.hpp>

namespace zazava::agent {

void ask_every_model_provider(boost::json::object& params) {
  params["modelProviders"] = boost::json::array{};
}

}  // namespace zazava::agent
