#pragma once
// Streams the lines of a text file as the terminal reads them: a line ends at
// LF (given without it, its CR kept for the caller), a byte 0x1A ends the
// file, and a last line without a line end counts. Reads in chunks of a fixed
// size; a line longer than the buffer grows it, never once per line.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

enum class LineScan { Ended, Stopped, ReadError };

// Feeds each line of the open descriptor to `onLine` until it answers true
// (Stopped) or the file ends (Ended). ReadError leaves errno as read(2) set it.
template <class OnLine>
LineScan ForEachLine(int fd, std::size_t chunk, OnLine onLine) {
    std::vector<char> buffer(chunk);
    std::size_t filled = 0;
    bool atEnd = false;
    while (true) {
        if (!atEnd && filled < buffer.size()) {
            const ssize_t n = ::read(fd, buffer.data() + filled, buffer.size() - filled);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return LineScan::ReadError;
            std::size_t got = static_cast<std::size_t>(n);
            if (const void* eof = std::memchr(buffer.data() + filled, 0x1A, got)) {
                got = static_cast<std::size_t>(static_cast<const char*>(eof) - (buffer.data() + filled));
                atEnd = true;
            }
            if (got == 0) atEnd = true;
            filled += got;
        }
        const char* data = buffer.data();
        std::size_t start = 0;
        while (start < filled) {
            const void* lf = std::memchr(data + start, '\n', filled - start);
            if (!lf && !atEnd) break;  // unfinished line: read more first
            const std::size_t end = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - data) : filled;
            if (onLine(std::string_view(data + start, end - start))) return LineScan::Stopped;
            start = end + 1;
        }
        if (atEnd) return LineScan::Ended;
        // Keep the unfinished line at the front, or make room for a very long one.
        if (start == 0 && filled == buffer.size()) {
            buffer.resize(buffer.size() * 2);
        } else {
            std::memmove(buffer.data(), buffer.data() + start, filled - start);
            filled -= start;
        }
    }
}
