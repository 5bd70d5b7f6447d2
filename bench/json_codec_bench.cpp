// Cost of the record codec beside the same work in plain Boost.JSON: reading
// and writing a document of 20,000 entries. The ratio of the two is the
// codec's overhead (counters ratio_to_boost_json_read / _write, the plain
// version measured first in the same run).
//
//   build-release/bench/json_codec_bench
#include <benchmark/benchmark.h>

#include "bench/reference_ratio.h"

#include <boost/json.hpp>

#include "common/json/record.h"

namespace {

struct ThreadRow {
  std::string id;
  std::string title;
  std::uint64_t updated_at = 0;
  bool pinned = false;
  std::optional<std::string> model;
};

struct ThreadDocument {
  std::uint32_t version = 1;
  std::vector<ThreadRow> threads;
};

}  // namespace

template <>
struct zazava::json::RecordTraits<ThreadRow> {
  static constexpr std::string_view name = "ThreadRow";
  static constexpr auto fields =
      std::tuple{field("id", &ThreadRow::id), field("title", &ThreadRow::title),
                 field("updatedAt", &ThreadRow::updated_at), field("pinned", &ThreadRow::pinned),
                 field("model", &ThreadRow::model)};
};

template <>
struct zazava::json::RecordTraits<ThreadDocument> {
  static constexpr std::string_view name = "ThreadDocument";
  static constexpr auto fields = std::tuple{field("version", &ThreadDocument::version),
                                            field("threads", &ThreadDocument::threads)};
};

namespace {

constexpr int kEntries = 20'000;

ThreadDocument make_document() {
  ThreadDocument document;
  for (int i = 0; i < kEntries; ++i) {
    document.threads.push_back(
        ThreadRow{"thread-" + std::to_string(i), "A title for thread number " + std::to_string(i),
                  1'700'000'000'000ull + static_cast<std::uint64_t>(i), i % 7 == 0,
                  i % 2 == 0 ? std::optional<std::string>("gpt-5") : std::nullopt});
  }
  return document;
}

const std::string& document_text() {
  static const std::string text = zazava::json::to_json(make_document());
  return text;
}

ThreadDocument read_with_boost(const std::string& text) {
  const auto value = boost::json::parse(text);
  const auto& object = value.as_object();
  ThreadDocument document;
  document.version = static_cast<std::uint32_t>(object.at("version").as_int64());
  for (const auto& element : object.at("threads").as_array()) {
    const auto& row = element.as_object();
    ThreadRow out;
    out.id = row.at("id").as_string();
    out.title = row.at("title").as_string();
    out.updated_at = static_cast<std::uint64_t>(row.at("updatedAt").as_int64());
    out.pinned = row.at("pinned").as_bool();
    if (const auto& model = row.at("model"); model.is_string()) out.model = model.as_string();
    document.threads.push_back(std::move(out));
  }
  return document;
}

std::string write_with_boost(const ThreadDocument& document) {
  boost::json::object root;
  root["version"] = document.version;
  boost::json::array threads;
  threads.reserve(document.threads.size());
  for (const auto& row : document.threads) {
    boost::json::object out;
    out["id"] = row.id;
    out["title"] = row.title;
    out["updatedAt"] = row.updated_at;
    out["pinned"] = row.pinned;
    out["model"] = row.model ? boost::json::value(*row.model) : boost::json::value(nullptr);
    threads.push_back(std::move(out));
  }
  root["threads"] = std::move(threads);
  return boost::json::serialize(root);
}

void BM_ReadDocument_Codec(benchmark::State& state) {
  const auto& text = document_text();
  const zazava::bench::LoopClock clock;
  for (auto _ : state)
    benchmark::DoNotOptimize(zazava::json::from_json<ThreadDocument>(text));
  zazava::bench::report_ratio(state, "boost_json_read", zazava::bench::per_iteration(state, clock));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_ReadDocument_BoostJson(benchmark::State& state) {
  const auto& text = document_text();
  const zazava::bench::LoopClock clock;
  for (auto _ : state)
    benchmark::DoNotOptimize(read_with_boost(text));
  zazava::bench::keep_reference("boost_json_read", zazava::bench::per_iteration(state, clock));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_WriteDocument_Codec(benchmark::State& state) {
  const auto document = make_document();
  const zazava::bench::LoopClock clock;
  for (auto _ : state)
    benchmark::DoNotOptimize(zazava::json::to_json(document));
  zazava::bench::report_ratio(state, "boost_json_write",
                              zazava::bench::per_iteration(state, clock));
}

void BM_WriteDocument_BoostJson(benchmark::State& state) {
  const auto document = make_document();
  const zazava::bench::LoopClock clock;
  for (auto _ : state)
    benchmark::DoNotOptimize(write_with_boost(document));
  zazava::bench::keep_reference("boost_json_write", zazava::bench::per_iteration(state, clock));
}

BENCHMARK(BM_ReadDocument_BoostJson)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadDocument_Codec)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteDocument_BoostJson)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteDocument_Codec)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
