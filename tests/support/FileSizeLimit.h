#pragma once

#include <sys/resource.h>

#include <csignal>

namespace tesk::test {

// While it lives, every file write that would grow a file past limitBytes fails with EFBIG (or
// is cut short at the limit), the way a full disk refuses it. SIGXFSZ is ignored meanwhile, as
// the programs ignore it. File permissions do not stop root; the file size limit does.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t limitBytes = 1)
    {
        getrlimit(RLIMIT_FSIZE, &m_Saved);
        m_SavedHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_Saved;
        limit.rlim_cur = limitBytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }

    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_Saved);
        std::signal(SIGXFSZ, m_SavedHandler);
    }

    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_Saved {};
    void (*m_SavedHandler)(int) = nullptr;
};

} // namespace tesk::test
