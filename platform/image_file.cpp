#include "platform/image_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool PlatformWriteAll(int fd, const uint8_t* data, size_t size, off_t offset) {
    while (size > 0) {
        ssize_t done = ::pwrite(fd, data, size, offset);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) return false;
        data += done;
        size -= static_cast<size_t>(done);
        offset += done;
    }
    return true;
}

bool PlatformReadAll(int fd, uint8_t* data, size_t size, off_t offset) {
    while (size > 0) {
        ssize_t done = ::pread(fd, data, size, offset);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) return false;
        data += done;
        size -= static_cast<size_t>(done);
        offset += done;
    }
    return true;
}

int PlatformOpenImageFile(const char* path, size_t size, uint8_t fill, const char* label, std::vector<uint8_t>* image) {
    int fd = ::open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::fprintf(stderr, "%s: cannot open the image file %s: %s\n", label, path, std::strerror(errno));
        return -1;
    }
    struct stat info;
    if (::fstat(fd, &info) != 0) {
        std::fprintf(stderr, "%s: cannot read the image file %s: %s\n", label, path, std::strerror(errno));
        ::close(fd);
        return -1;
    }
    std::vector<uint8_t> bytes(size, fill);
    if (info.st_size == 0) {
        if (!PlatformWriteAll(fd, bytes.data(), bytes.size(), 0)) {
            std::fprintf(stderr, "%s: cannot write the image file %s\n", label, path);
            ::close(fd);
            return -1;
        }
    } else if (info.st_size != static_cast<off_t>(size)) {
        std::fprintf(stderr, "%s: the image file %s holds %lld bytes, not %zu; refused\n", label, path,
                     static_cast<long long>(info.st_size), size);
        ::close(fd);
        return -1;
    } else if (!PlatformReadAll(fd, bytes.data(), bytes.size(), 0)) {
        std::fprintf(stderr, "%s: cannot read the image file %s\n", label, path);
        ::close(fd);
        return -1;
    }
    image->swap(bytes);
    return fd;
}
