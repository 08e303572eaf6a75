#pragma once

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace engine::test {

// Runs body in a forked child process which, when this process is root (as in CI), first becomes
// the user "nobody", so that file permissions hold as they do for a player. Returns the lines body
// returned, followed by one line saying how the child ended when it did not end normally. body
// must not use the test framework's assertions: they would be counted in the child only.
inline std::vector<std::string> RunUnprivileged(const std::function<std::vector<std::string>()>& body)
{
    int channel[2];
    if (pipe(channel) != 0) {
        return {"pipe failed"};
    }
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        std::string report;
        constexpr uid_t kNobody = 65534;
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)) {
            report = "cannot become nobody\n";
        } else {
            try {
                for (const std::string& line : body()) {
                    report += line + '\n';
                }
            } catch (const std::exception& error) {
                report += std::string("exception: ") + error.what() + '\n';
            }
        }
        for (size_t done = 0; done < report.size();) {
            const ssize_t n = write(channel[1], report.data() + done, report.size() - done);
            if (n <= 0) {
                break;
            }
            done += static_cast<size_t>(n);
        }
        // No exit handlers: the parent's test framework state is not the child's to finish.
        _exit(0);
    }
    close(channel[1]);
    std::string report;
    char buffer[4096];
    for (ssize_t n; (n = read(channel[0], buffer, sizeof buffer)) > 0;) {
        report.append(buffer, static_cast<size_t>(n));
    }
    close(channel[0]);
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) {
        return {"fork failed"};
    }
    std::vector<std::string> lines;
    for (size_t start = 0, end; (end = report.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(report.substr(start, end - start));
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        lines.push_back("the child ended with status " + std::to_string(status));
    }
    return lines;
}

} // namespace engine::test
