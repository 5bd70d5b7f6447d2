#pragma once

namespace zelm::server {

// The zelm program: logging to standard output, the configuration stage,
// the server build and the HTTP server run. Returns the exit status: 0 after
// a normal stop, 1 after a failure (reported as "Error: {}" on stderr).
int gateway_main(int argc, char** argv);

}  // namespace zelm::server
