#pragma once
// While it lives, this process can map only `extra` bytes beyond what it
// maps now (RLIMIT_AS): a larger allocation fails with std::bad_alloc, as
// when memory runs out. AddressSanitizer reserves far more address space
// than any such limit allows: tests using this skip under it.
#include <fstream>
#include <string>
#include <sys/resource.h>

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kMemoryLimitWorks = false;
#else
inline constexpr bool kMemoryLimitWorks = true;
#endif

class MemoryLimit {
public:
    explicit MemoryLimit(rlim_t extra) {
        getrlimit(RLIMIT_AS, &old_);
        rlimit limit = old_;
        limit.rlim_cur = MappedNow() + extra;
        setrlimit(RLIMIT_AS, &limit);
    }
    ~MemoryLimit() { setrlimit(RLIMIT_AS, &old_); }
    MemoryLimit(const MemoryLimit&) = delete;
    MemoryLimit& operator=(const MemoryLimit&) = delete;

private:
    // VmSize of /proc/self/status, in bytes.
    static rlim_t MappedNow() {
        std::ifstream status("/proc/self/status");
        std::string key;
        rlim_t kib = 0;
        while (status >> key) {
            if (key == "VmSize:" && status >> kib) return kib * 1024;
            status.ignore(1 << 12, '\n');
        }
        return 0;
    }

    rlimit old_{};
};
