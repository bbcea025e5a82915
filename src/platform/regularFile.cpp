#include "platform/regularFile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A descriptor for reading, or -1.  O_NONBLOCK makes the open of a FIFO return
// at once; the type is then checked on the open descriptor itself, so the file
// cannot be swapped between the check and the open.
int openRegularDescriptor(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    // Reads of a regular file never wait anyway; plain blocking reads from here on.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags == -1 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

bool isReadableRegularFile(const std::string& path) {
    const int fd = openRegularDescriptor(path);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

std::FILE* openRegularFile(const std::string& path) {
    const int fd = openRegularDescriptor(path);
    if (fd < 0) return nullptr;
    std::FILE* f = ::fdopen(fd, "rb");
    if (!f) ::close(fd);
    return f;
}
