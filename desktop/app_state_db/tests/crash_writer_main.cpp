// Saves documents into app-state.sqlite as fast as it can and reports each
// sequence number on standard output once its save has returned. The crash
// test kills it with SIGKILL at a moment of its choosing.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "desktop/app_state_db/document_store.h"
#include "desktop/app_state_db/tests/crash_documents.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s DATABASE FIRST_SEQ\n", argv[0]);
    return 2;
  }
  auto pool = zazava::app_state::open_app_state_db(argv[1]);
  if (!pool) {
    std::fprintf(stderr, "%s\n", pool.error().c_str());
    return 1;
  }
  for (std::uint64_t seq = std::strtoull(argv[2], nullptr, 10);; ++seq) {
    const std::string key = zazava::app_state::crash_test::crash_document_key(seq);
    const std::string document = zazava::app_state::crash_test::crash_document(key, seq);
    auto saved = zazava::app_state::save_app_state_document_text(*pool, key, document,
                                                                 static_cast<std::int64_t>(seq));
    if (!saved) {
      std::fprintf(stderr, "%s\n", saved.error().c_str());
      return 1;
    }
    std::printf("%llu\n", static_cast<unsigned long long>(seq));
    std::fflush(stdout);
  }
}
