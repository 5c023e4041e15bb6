#include "app/workspace/PlainFileText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::string ReadPlainFileText(const std::string& path, size_t most, bool noLinks) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | (noLinks ? O_NOFOLLOW : 0));
    if (fd < 0) return std::string();
    std::string text;
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        text.resize(most);
        size_t count = 0;
        while (count < text.size()) {
            const ssize_t got = ::read(fd, &text[count], text.size() - count);
            if (got <= 0) break;
            count += size_t(got);
        }
        text.resize(count);
    }
    ::close(fd);
    return text;
}
