// Start-up as a player waits for it: the real sticker-game program started as a new process on the
// offscreen driver, timed from the moment it is started to its first frame on screen. The program
// runs one frame (--frames 1) and logs its "stopped after 1 frames" line once that frame has been
// presented, so the time ends there and its shut-down is left out. The peak resident memory of each
// run is reported too, and that of two seconds of play.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

struct Run {
    double seconds = 0.0; // to the first frame, or below zero when it never came
    double peakResidentMb = 0.0;
};

// A child's run of some frames, its store in dataDir; the log goes through a pipe to be watched,
// and the time ends at the line the program logs after its last frame.
Run RunOnce(const std::string& dataDir, int frames)
{
    const std::string lastFrameLine = "stopped after " + std::to_string(frames) + " frames";
    Run run{-1.0, 0.0};
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    std::string program = TESK_STICKER_GAME;
    std::vector<std::string> args = {program, "--frames", std::to_string(frames), "--data-dir", dataDir};
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);

    pid_t child = 0;
    const auto start = std::chrono::steady_clock::now();
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    if (spawned != 0) {
        close(pipeEnds[0]);
        return run;
    }
    std::string log;
    char buffer[4096];
    for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
        log.append(buffer, static_cast<size_t>(got));
        if (run.seconds < 0.0 && log.find(lastFrameLine) != std::string::npos) {
            run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
    }
    close(pipeEnds[0]);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    run.peakResidentMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s", log.c_str());
        run.seconds = -1.0;
    }
    return run;
}

std::filesystem::path DataDir()
{
    return std::filesystem::temp_directory_path() / ("startup-bench-" + std::to_string(getpid()));
}

// Times one run of the game for each iteration, `frames` frames each, and reports the highest peak
// resident memory; the data folder goes afterwards.
void TimeRuns(benchmark::State& state, const std::filesystem::path& dataDir, int frames, const char* failure)
{
    double peakMb = 0.0;
    for (auto _ : state) {
        const Run run = RunOnce(dataDir.string(), frames);
        if (run.seconds < 0.0) {
            state.SkipWithError(failure);
            break;
        }
        state.SetIterationTime(run.seconds);
        peakMb = std::max(peakMb, run.peakResidentMb);
    }
    state.counters["peak_resident_mb"] = peakMb;
    std::filesystem::remove_all(dataDir);
}

void BM_ProcessStartToFirstFrame(benchmark::State& state)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    const std::filesystem::path dataDir = DataDir();
    // A player's store already exists: the first run makes it and is not timed.
    if (RunOnce(dataDir.string(), 1).seconds < 0.0) {
        state.SkipWithError("the game did not show its first frame");
        return;
    }
    TimeRuns(state, dataDir, 1, "the game did not show its first frame");
}

BENCHMARK(BM_ProcessStartToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(3);

// The peak resident memory of two seconds of play, the board settled after its start.
void BM_ProcessResidentMemory(benchmark::State& state)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    const std::filesystem::path dataDir = DataDir();
    TimeRuns(state, dataDir, 120, "the game did not run its frames");
}

BENCHMARK(BM_ProcessResidentMemory)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
