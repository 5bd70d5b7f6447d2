// Entry point of the LLM-gateway sidecar.
#include "zelm/server/gateway_main.h"

int main(int argc, char** argv) {
  return zelm::server::gateway_main(argc, argv);
}
