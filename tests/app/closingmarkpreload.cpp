// Preloaded into a start or into the program (LD_PRELOAD) to put its closing mark where a test wants
// it, as TANDEMIX_TEST_CLOSING_MARK says:
//   "no-kernel-locks"  the file system of the mark has no kernel locks: flock() on it fails, as on
//                      file systems that do not offer them
//   "stop-at-mark"     the process stops (SIGSTOP) as it creates the mark, until the test lets it
//                      go on (SIGCONT), so that the test can look at what it holds at that moment
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

bool is(const char *mode)
{
    const char *value = std::getenv("TANDEMIX_TEST_CLOSING_MARK");
    return value && std::strcmp(value, mode) == 0;
}

bool isMark(const char *path)
{
    static const std::string suffix = ".closing";
    const std::string name = path ? path : "";
    return name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string pathOf(int fd)
{
    char target[4096];
    const ssize_t length = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof target - 1);
    return length > 0 ? std::string(target, length) : std::string();
}

using Open = int (*)(const char *, int, ...);

int openFile(const char *symbol, const char *path, int flags, mode_t mode)
{
    if ((flags & O_CREAT) && isMark(path) && is("stop-at-mark"))
        std::raise(SIGSTOP);
    static Open openFunction = reinterpret_cast<Open>(::dlsym(RTLD_NEXT, "open"));
    static Open open64Function = reinterpret_cast<Open>(::dlsym(RTLD_NEXT, "open64"));
    return (std::strcmp(symbol, "open") == 0 ? openFunction : open64Function)(path, flags, mode);
}

mode_t modeOf(int flags, va_list arguments)
{
    return (flags & (O_CREAT | O_TMPFILE)) ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

} // namespace

extern "C" int open(const char *path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    return openFile("open", path, flags, mode);
}

extern "C" int open64(const char *path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    return openFile("open64", path, flags, mode);
}

extern "C" int flock(int fd, int operation)
{
    if (is("no-kernel-locks") && isMark(pathOf(fd).c_str())) {
        errno = ENOLCK;
        return -1;
    }
    using Flock = int (*)(int, int);
    static Flock flockFunction = reinterpret_cast<Flock>(::dlsym(RTLD_NEXT, "flock"));
    return flockFunction(fd, operation);
}
