#include "app/workspace/PlainFileText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

std::string ReadPlainFileText(const std::string& path, size_t most, bool noLinks) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | (noLinks ? O_NOFOLLOW : 0));
    if (fd < 0) return std::string();
    std::string text;
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        // Room for the size the file says it has and a byte to see its end by, grown while it
        // holds more (a system file says 0): the most is a bound, not the room to clear.
        const size_t said = st.st_size > 0 ? size_t(st.st_size) : 0;
        text.resize(std::min(most, said < most ? said + 1 : most));
        size_t count = 0;
        for (;;) {
            if (count == text.size()) {
                if (text.size() >= most) break;
                text.resize(std::min(most, std::max<size_t>(4096, 2 * text.size())));
            }
            const ssize_t got = ::read(fd, &text[count], text.size() - count);
            if (got <= 0) break;
            count += size_t(got);
        }
        text.resize(count);
    }
    ::close(fd);
    return text;
}
