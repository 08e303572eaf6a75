// The real programs started as a user would, with mistaken flags and environments, and under a
// file-size limit: what they say, and the status they exit with.

#include "engine/store/KeyValueStore.h"

#include "tests/engine/store/RawDatabase.h"
#include "tests/engine/store/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using engine::test::RawDatabase;
using engine::test::TempFolder;

const std::map<std::string, std::string> kPrograms = {
    {"sticker-game", STICKER_GAME_PATH},
    {"tesk-sample", TESK_SAMPLE_PATH},
};

struct Outcome {
    // Stays -1 when no pipe or process could be made. A program ended by SIGALRM, signal 14 on
    // Linux, gives 128 + 14 = 142.
    int status = -1; // the exit status, or 128 + the signal that ended the program
    std::string output; // stdout and stderr together
};

// Runs program in folder with args and the environment changed by env (an empty value unsets the
// variable), optionally under a file-size limit; gives up after two minutes.
Outcome RunProgram(const std::string& program, const std::vector<std::string>& args,
    const std::map<std::string, std::string>& env, const fs::path& folder, std::optional<rlim_t> fileSizeLimit = {})
{
    int channel[2];
    if (pipe(channel) != 0) {
        return {};
    }
    const pid_t child = fork();
    if (child == 0) {
        // The child only writes. Both output streams go into the same pipe, so messages can be
        // searched without knowing which stream carried them.
        close(channel[0]);
        dup2(channel[1], STDOUT_FILENO);
        dup2(channel[1], STDERR_FILENO);
        close(channel[1]);
        if (chdir(folder.c_str()) != 0) {
            // _exit, unlike exit, skips the exit handlers and stdio buffers that the child
            // inherited from the test process. 126 marks a failed folder change, and 127 below a
            // program that could not be started.
            _exit(126);
        }
        for (const auto& [name, value] : env) {
            value.empty() ? unsetenv(name.c_str()) : setenv(name.c_str(), value.c_str(), 1);
        }
        if (fileSizeLimit) {
            rlimit limit {};
            // Reading the present limits first keeps the hard limit as it was; only the soft one
            // is lowered.
            getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = *fileSizeLimit;
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        // A pending alarm survives execv, so it bounds the program itself: SIGALRM ends it after
        // 120 seconds unless it handles the signal.
        alarm(120);
        std::vector<char*> argv;
        std::string path = kPrograms.at(program);
        argv.push_back(path.data());
        // argv needs writable char pointers while args is const. The strings are all copied before
        // a pointer is taken, so none of them moves afterwards.
        std::vector<std::string> copies = args;
        for (std::string& arg : copies) {
            argv.push_back(arg.data());
        }
        // execv finds the end of the arguments by this null.
        argv.push_back(nullptr);
        execv(path.c_str(), argv.data());
        _exit(127);
    }
    // The parent must drop its own write end, or the read loop below would never see the end of
    // the stream.
    close(channel[1]);
    Outcome outcome;
    char buffer[4096];
    // The output is drained before waitpid. Waiting first could hang: a program that fills the
    // pipe blocks until someone reads.
    for (ssize_t n; (n = read(channel[0], buffer, sizeof buffer)) > 0;) {
        outcome.output.append(buffer, static_cast<size_t>(n));
    }
    close(channel[0]);
    int status = 0;
    // A failed fork gives -1, which waitpid would take as "any child"; the check keeps it out and
    // leaves the status at -1.
    if (child > 0 && waitpid(child, &status, 0) == child) {
        outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    return outcome;
}

// Returns each whole line containing text, in output order. A last line without a newline counts
// too: for "a\nb", the second search finds nothing, end becomes 3 and start 4, which stops the
// loop.
std::vector<std::string> LinesWith(const std::string& output, const std::string& text)
{
    std::vector<std::string> lines;
    for (size_t start = 0, end; start < output.size(); start = end + 1) {
        end = output.find('\n', start);
        end = end == std::string::npos ? output.size() : end;
        const std::string line = output.substr(start, end - start);
        if (line.find(text) != std::string::npos) {
            lines.push_back(line);
        }
    }
    return lines;
}

std::vector<std::string> FolderNames(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no fixed order, so the names are sorted to make two listings
    // comparable.
    std::sort(names.begin(), names.end());
    return names;
}

std::string ReadBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct MistakeCase {
    const char* name;
    const char* program;
    std::vector<std::string> args;
    // TESK_RESOURCES, inside the run's folder (which holds "a-file" and "empty/"); "" leaves it unset.
    std::string resources;
    // The message the program gives, "{folder}" standing for the run's folder.
    std::string message;
    // In the table, 2 goes with a mistaken flag and 1 with unusable resources.
    int status;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name when a test fails.
void PrintTo(const MistakeCase& c, std::ostream* out)
{
    *out << c.name;
}

class ProgramMistakeTest : public ::testing::TestWithParam<MistakeCase> {};

TEST_P(ProgramMistakeTest, SaysWhatIsWrongAndExitsBeforeRunning)
{
    const MistakeCase& c = GetParam();
    TempFolder folder;
    std::ofstream(folder.Path() / "a-file") << "not a folder";
    fs::create_directory(folder.Path() / "empty");
    // Taken before the run and without "data", so a program that created its data folder before
    // refusing would change the listing.
    const std::vector<std::string> namesBefore = FolderNames(folder.Path());

    std::map<std::string, std::string> env = {{"TESK_DATA_DIR", (folder.Path() / "data").string()},
        {"TESK_RESOURCES", c.resources.empty() ? "" : (folder.Path() / c.resources).string()},
        // A run that went on to open a window would fail on this driver with another message.
        {"SDL_VIDEODRIVER", "no-such-driver"}};
    const Outcome run = RunProgram(c.program, c.args, env, folder.Path());

    EXPECT_EQ(run.status, c.status) << run.output;
    std::string message = c.message;
    if (const size_t at = message.find("{folder}"); at != std::string::npos) {
        // 8 is the length of "{folder}". The temporary path is known only at run time, so the
        // table cannot hold it.
        message.replace(at, 8, folder.Path().string());
    }
    EXPECT_EQ(LinesWith(run.output, message).size(), 1u) << "expected \"" << message << "\" in:\n" << run.output;
    // Only flag mistakes, status 2, come with the usage line; a resources error must not print it.
    EXPECT_EQ(LinesWith(run.output, "usage: ").size(), c.status == 2 ? 1u : 0u) << run.output;
    EXPECT_EQ(FolderNames(folder.Path()), namesBefore) << "nothing was written";
}

// The closing lambda names each test after its case, so the names must be unique and hold only
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Table, ProgramMistakeTest,
    ::testing::Values(
        MistakeCase{"DragNotANumber", "sticker-game", {"--drag", "nan", "400", "350", "600"}, "",
            "sticker-game: --drag: expected four finite numbers, got \"nan\"", 2},
        MistakeCase{"DragInfinite", "sticker-game", {"--drag", "150", "400", "inf", "600"}, "",
            "sticker-game: --drag: expected four finite numbers, got \"inf\"", 2},
        MistakeCase{"DragFarOutsideTheWindow", "sticker-game", {"--drag", "150", "400", "1e30", "600"}, "",
            "sticker-game: --drag: the points must lie in the 540x960 window", 2},
        MistakeCase{"DragOutsideASmallerWindowGivenLater", "sticker-game",
            {"--drag", "150", "400", "350", "600", "--size", "320x480"}, "",
            "sticker-game: --drag: the points must lie in the 320x480 window", 2},
        MistakeCase{"DragShortOfValues", "sticker-game", {"--drag", "150", "400", "350"}, "",
            "sticker-game: --drag: expected a value, got nothing", 2},
        MistakeCase{"ValueThatIsTheNextFlag", "sticker-game", {"--data-dir", "--headless"}, "",
            "sticker-game: --data-dir: expected a value, got \"--headless\"", 2},
        MistakeCase{"EmptyValue", "sticker-game", {"--data-dir", ""}, "",
            "sticker-game: --data-dir: expected a value, got \"\"", 2},
        MistakeCase{"MissingValue", "sticker-game", {"--frames"}, "", "sticker-game: --frames: expected a value, got nothing", 2},
        MistakeCase{"ScreenshotNotAPng", "sticker-game", {"--frames", "5", "--screenshot", "shot.jpg"}, "",
            "sticker-game: --screenshot: the file name must end in .png, got \"shot.jpg\"", 2},
        MistakeCase{"TheSampleSharesTheFlags", "tesk-sample", {"--screenshot", "--headless"}, "",
            "tesk-sample: --screenshot: expected a value, got \"--headless\"", 2},
        MistakeCase{"ResourcesMissing", "sticker-game", {}, "missing",
            "sticker-game: TESK_RESOURCES={folder}/missing: no such folder", 1},
        MistakeCase{"ResourcesAFile", "sticker-game", {"--headless"}, "a-file",
            "sticker-game: TESK_RESOURCES={folder}/a-file: not a folder", 1},
        MistakeCase{"ResourcesWithoutTheGamesData", "sticker-game", {}, "empty",
            "sticker-game: TESK_RESOURCES={folder}/empty: no Level/Level1.json in it, so it is not the game's data", 1}),
    [](const ::testing::TestParamInfo<MistakeCase>& info) { return std::string(info.param.name); });

// Starts from a store and an event file that already have content, then checks that failed writes
// neither stop the game nor alter either file.
TEST(ProgramFileSizeLimitTest, TheGameKeepsItsProgressAndRunsToTheEnd)
{
    TempFolder folder;
    const fs::path data = folder.Path() / "data";
    engine::KeyValueStore::Open(data / "store.db")->SetInt("Level", 3);
    const std::string event = "{\"event\":\"level_start\",\"level\":1}\n";
    std::ofstream(data / "events.jsonl") << event;
    const std::string storeBefore = ReadBytes(data / "store.db");

    // The limit is one byte, and both files are already longer. It applies to files and not to the
    // pipe, so the messages still arrive. Exceeding it raises SIGXFSZ, which by default ends a
    // process; status 0 shows that this did not happen.
    const Outcome run = RunProgram("sticker-game", {"--headless", "--data-dir", data.string()}, {}, folder.Path(), 1);

    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(LinesWith(run.output, "Level stored 3").size(), 1u) << run.output;
    // Level 4 follows the stored 3, so the saved progress was read although nothing could be
    // written.
    EXPECT_EQ(LinesWith(run.output, "Level Start levelCurrent 4, currentAttemp 0").size(), 1u) << run.output;
    const std::vector<std::string> storeLines = LinesWith(run.output, "Store: ");
    // An assertion that stops the test, because the next two lines index into the list.
    ASSERT_EQ(storeLines.size(), 2u) << run.output;
    EXPECT_NE(storeLines[0].find("cannot be written"), std::string::npos) << storeLines[0];
    EXPECT_NE(storeLines[1].find("cannot write \"attemptNum\""), std::string::npos) << storeLines[1];
    EXPECT_EQ(LinesWith(run.output, "Analytics: ").size(), 1u) << run.output;

    EXPECT_EQ(ReadBytes(data / "store.db"), storeBefore);
    EXPECT_EQ(ReadBytes(data / "events.jsonl"), event);
    // Opened only after the byte comparison, so this connection cannot influence it. The exact row
    // map also proves that no "attemptNum" entry got in.
    RawDatabase db(data / "store.db");
    EXPECT_EQ(db.IntegrityCheck(), "ok");
    EXPECT_EQ(db.Rows(), (std::map<std::string, int> {{"Level", 3}}));
}

} // namespace
