// SetInt is a durable write (WAL, synchronous=FULL): its cost is the disk's sync, so the file goes
// under TMPDIR, which should name a folder on the disk being measured.
#include "engine/core/Log.h"
#include "engine/store/KeyValueStore.h"

#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

namespace fs = std::filesystem;

class BenchFolder {
public:
    BenchFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "tesk-store-bench-XXXXXX").string();
        if (mkdtemp(pattern.data())) {
            m_Path = pattern;
        }
    }

    ~BenchFolder()
    {
        std::error_code ec;
        fs::remove_all(m_Path, ec);
    }

    const fs::path& Path() const { return m_Path; }

private:
    fs::path m_Path;
};

double Percentile(std::vector<double> samples, double fraction)
{
    if (samples.empty()) {
        return 0.0;
    }
    const size_t index = std::min(samples.size() - 1, static_cast<size_t>(fraction * static_cast<double>(samples.size())));
    std::nth_element(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(index), samples.end());
    return samples[index];
}

// Each write is timed on its own: the tail (checkpoints, slow syncs) is what a frame feels, and a
// mean over the run would hide it.
void BM_SetIntDurable(benchmark::State& state)
{
    BenchFolder folder;
    if (folder.Path().empty()) {
        state.SkipWithError("cannot create a temp folder");
        return;
    }
    auto store = engine::KeyValueStore::Open(folder.Path() / "store.db");
    if (!store->IsPersistent()) {
        state.SkipWithError("cannot open the store");
        return;
    }
    const char* keys[] = {"Level", "attemptNum", "countCompleteLevel"};
    std::vector<double> micros;
    micros.reserve(static_cast<size_t>(state.max_iterations));
    int value = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        store->SetInt(keys[value % 3], value);
        const auto end = std::chrono::steady_clock::now();
        ++value;
        micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    state.counters["median_us"] = Percentile(micros, 0.5);
    state.counters["p99_us"] = Percentile(micros, 0.99);
    state.counters["max_us"] = Percentile(micros, 1.0);
}
BENCHMARK(BM_SetIntDurable)->Iterations(2000)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A store the disk refuses (here a file-size limit, as a full disk would) tries to open its file
// for writing again at every write: the cost of a refused write, which a frame pays in full.
void BM_SetIntRefused(benchmark::State& state)
{
    BenchFolder folder;
    if (folder.Path().empty()) {
        state.SkipWithError("cannot create a temp folder");
        return;
    }
    const fs::path file = folder.Path() / "store.db";
    engine::KeyValueStore::Open(file)->SetInt("Level", 4);
    rlimit saved {};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit full = saved;
    full.rlim_cur = 1;
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &full);
    engine::Log::SetEchoToStderr(false);
    auto store = engine::KeyValueStore::Open(file);
    std::vector<double> micros;
    micros.reserve(static_cast<size_t>(state.max_iterations));
    int value = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        store->SetInt("Level", ++value);
        const auto end = std::chrono::steady_clock::now();
        micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    store.reset();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    engine::Log::SetEchoToStderr(true);
    if (engine::KeyValueStore::Open(file)->GetInt("Level") != 4) {
        state.SkipWithError("a refused write reached the file");
    }
    state.counters["median_us"] = Percentile(micros, 0.5);
    state.counters["p99_us"] = Percentile(micros, 0.99);
    state.counters["max_us"] = Percentile(micros, 1.0);
}
BENCHMARK(BM_SetIntRefused)->Iterations(2000)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Reads never touch the disk: the cost of a map lookup.
void BM_GetInt(benchmark::State& state)
{
    auto store = engine::KeyValueStore::InMemory();
    store->SetInt("Level", 3);
    for (auto _ : state) {
        benchmark::DoNotOptimize(store->GetInt("Level"));
    }
}
BENCHMARK(BM_GetInt);

} // namespace
