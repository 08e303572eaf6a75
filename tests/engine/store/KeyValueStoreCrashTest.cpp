#include "engine/store/KeyValueStore.h"

#include "tests/engine/store/RawDatabase.h"
#include "tests/engine/store/TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>

namespace engine {
namespace {

namespace fs = std::filesystem;
using test::RawDatabase;
using test::TempFolder;

constexpr int kKills = 60;
constexpr std::array<const char*, 4> kKeys = {"Level", "attemptNum", "countCompleteLevel", "VIBRATION"};

// What the writer sends after each SetInt has returned.
struct Ack {
    std::int32_t key;
    std::int32_t value;
};

// The child: writes round after round, every key set to the round number, and acknowledges each
// write only once SetInt has returned. It picks up from what the last kill left on disk.
[[noreturn]] void RunWriter(const fs::path& file, int ackFd)
{
    auto store = KeyValueStore::Open(file);
    if (!store->IsPersistent()) {
        _exit(3);
    }
    for (int round = store->GetInt(kKeys[0]) + 1;; ++round) {
        for (std::int32_t key = 0; key < static_cast<std::int32_t>(kKeys.size()); ++key) {
            store->SetInt(kKeys[key], round);
            const Ack ack {key, round};
            if (write(ackFd, &ack, sizeof ack) != static_cast<ssize_t>(sizeof ack)) {
                _exit(2);
            }
        }
    }
}

// Reads the acknowledgements waiting in the pipe, until the deadline, or until end of file when
// there is no deadline. Returns false at end of file.
class AckReader {
public:
    explicit AckReader(int fd)
        : m_Fd(fd)
    {
    }

    bool ReadUntil(std::chrono::steady_clock::time_point deadline, bool untilEnd = false)
    {
        for (;;) {
            const auto left = deadline - std::chrono::steady_clock::now();
            if (!untilEnd && left <= std::chrono::steady_clock::duration::zero()) {
                return true;
            }
            const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(left).count();
            const timespec timeout {static_cast<time_t>(micros / 1000000), static_cast<long>(micros % 1000000) * 1000};
            pollfd poll {m_Fd, POLLIN, 0};
            const int ready = ppoll(&poll, 1, untilEnd ? nullptr : &timeout, nullptr);
            if (ready <= 0) {
                continue;
            }
            char buffer[4096];
            const ssize_t got = read(m_Fd, buffer, sizeof buffer);
            if (got <= 0) {
                return false;
            }
            m_Pending.append(buffer, static_cast<size_t>(got));
            // Writes of one Ack are atomic on a pipe, but a read may still end inside one.
            size_t used = 0;
            for (; used + sizeof(Ack) <= m_Pending.size(); used += sizeof(Ack)) {
                Ack ack;
                std::memcpy(&ack, m_Pending.data() + used, sizeof ack);
                m_Last[ack.key] = std::max(m_Last[ack.key], ack.value);
                ++m_Count;
            }
            m_Pending.erase(0, used);
        }
    }

    int Count() const { return m_Count; }
    const std::array<int, kKeys.size()>& Last() const { return m_Last; }

private:
    int m_Fd;
    std::string m_Pending;
    std::array<int, kKeys.size()> m_Last {};
    int m_Count = 0;
};

TEST(KeyValueStoreCrashTest, KilledWriterLosesNoAcknowledgedWrite)
{
    TempFolder folder;
    const fs::path file = folder.Path() / "store.db";
    const fs::path copy = folder.Path() / "check.db";

    const unsigned seed = std::random_device {}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);

    std::array<int, kKeys.size()> acked {}; // highest value acknowledged so far, per key
    std::array<int, kKeys.size()> seen {};  // what the file held after the previous kill
    int totalAcks = 0;
    int killsAmongWrites = 0;

    for (int kill = 0; kill < kKills; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        int fds[2];
        ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            RunWriter(file, fds[1]);
        }
        close(fds[1]);
        AckReader reader(fds[0]);

        // Every fifth kill may land anywhere from the start, in the open and its recovery of the
        // last kill's WAL included; the others land among the writes.
        const bool early = kill % 5 == 0;
        auto start = std::chrono::steady_clock::now();
        if (!early) {
            const auto limit = start + std::chrono::seconds(10);
            while (reader.Count() == 0 && std::chrono::steady_clock::now() < limit) {
                if (!reader.ReadUntil(std::min(limit, std::chrono::steady_clock::now() + std::chrono::milliseconds(1)))) {
                    break;
                }
            }
            ASSERT_GT(reader.Count(), 0) << "the writer acknowledged nothing";
            start = std::chrono::steady_clock::now();
        }
        const int maxDelayMicros = early ? 4000 : 8000;
        const auto delay = std::chrono::microseconds(std::uniform_int_distribution<int>(0, maxDelayMicros)(random));
        reader.ReadUntil(start + delay);
        ::kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the writer stopped by itself, status " << status;
        reader.ReadUntil({}, true);
        close(fds[0]);
        totalAcks += reader.Count();
        killsAmongWrites += reader.Count() > 0 ? 1 : 0;

        // A copy is checked, so that the next writer meets the files as the kill left them and
        // recovers the WAL itself. The copy leaves out the shared-memory index, as a reboot would.
        std::error_code ec;
        fs::remove(copy, ec);
        fs::remove(fs::path(copy) += "-wal", ec);
        if (!fs::exists(file)) {
            ASSERT_EQ(reader.Count(), 0) << "writes acknowledged with no file";
            continue;
        }
        fs::copy_file(file, copy);
        if (fs::exists(fs::path(file) += "-wal")) {
            fs::copy_file(fs::path(file) += "-wal", fs::path(copy) += "-wal");
        }

        RawDatabase db(copy);
        ASSERT_EQ(db.IntegrityCheck(), "ok");
        if (db.QueryText("SELECT count(*) FROM sqlite_master WHERE name = 'kv'") != "1") {
            ASSERT_EQ(reader.Count(), 0) << "writes acknowledged before the table existed";
            continue;
        }
        const std::map<std::string, int> rows = db.Rows();
        const int firstRound = seen[0] + 1;
        for (size_t key = 0; key < kKeys.size(); ++key) {
            SCOPED_TRACE(kKeys[key]);
            const auto it = rows.find(kKeys[key]);
            const int stored = it != rows.end() ? it->second : 0;
            acked[key] = std::max(acked[key], reader.Last()[key]);
            EXPECT_GE(stored, acked[key]) << "an acknowledged write is missing";
            EXPECT_GE(stored, seen[key]) << "a committed value went back";
            // At most the one write after the last acknowledgement may have landed unacknowledged.
            EXPECT_LE(stored, std::max(reader.Last()[key], firstRound - 1) + 1);
            seen[key] = stored;
        }
        if (HasFailure()) {
            break;
        }
    }

    // The kills must really have hit a writer at work for the checks above to mean anything.
    EXPECT_GE(killsAmongWrites, kKills * 3 / 4);
    EXPECT_GT(totalAcks, kKills);
    std::printf("%d kills, %d acknowledged writes, highest round %d\n", kKills, totalAcks, seen[0]);
}

} // namespace
} // namespace engine
