// A process beside a copy of the program, for the tests of its data folder's lock and socket: run as
// another user (through setpriv) or as the same one. It says what it did on standard output, one
// line at a time, and ends when its standard input closes (the test ends it). Plain POSIX, so
// that it runs from a folder the other user may enter, with nothing of the build around it.
//
//   lock <file>                 takes the kernel's lock on the file, opened for reading
//   listen <socket> <answer>    listens on the socket path; answers every question by <answer>
//   listen-fd <fd> <answer>     the same on a socket bound by the test and handed over as fd
//       <answer>: "shown" (the holding copy's answer), "trickle" (a byte every tenth of a second,
//       never a line) or "silent"
//   ask <socket>                asks for the window and says what came back
//   idle <socket> <count>       opens count connections and sends nothing
//   endless <socket>            sends one line that never ends, until the peer drops it
//   unfinished <socket> <count> sends count bytes and no line end, then waits until the peer drops it
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

void say(const std::string &line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

int refused(const char *what)
{
    say(std::string("refused ") + what + ": " + std::strerror(errno));
    return 0;
}

sockaddr_un addressOf(const char *path)
{
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path, sizeof address.sun_path - 1);
    return address;
}

int connectTo(const char *path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un address = addressOf(path);
    if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    return fd;
}

// Whether the test has closed standard input, waiting at most timeoutMs for it.
bool toldToEnd(int timeoutMs)
{
    pollfd input = {STDIN_FILENO, POLLIN, 0};
    if (::poll(&input, 1, timeoutMs) <= 0)
        return false;
    char byte;
    return ::read(STDIN_FILENO, &byte, 1) <= 0;
}

int serve(int listening, const std::string &answer)
{
    if (::listen(listening, 64) != 0)
        return refused("listen");
    say("listening");
    std::vector<int> connections;
    for (;;) {
        std::vector<pollfd> watched = {{STDIN_FILENO, POLLIN, 0}, {listening, POLLIN, 0}};
        if (::poll(watched.data(), watched.size(), answer == "trickle" ? 100 : -1) < 0 && errno != EINTR)
            return 1;
        if (watched[0].revents != 0 && toldToEnd(0))
            return 0;
        if (watched[1].revents & POLLIN) {
            const int connection = ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection >= 0) {
                say("connection");
                if (answer == "shown") {
                    char question[64];
                    [[maybe_unused]] const ssize_t read = ::read(connection, question, sizeof question);
                    [[maybe_unused]] const ssize_t written = ::write(connection, "shown\n", 6);
                    ::close(connection);
                } else {
                    connections.push_back(connection);
                }
            }
        }
        if (answer == "trickle") {
            for (int connection : connections)
                [[maybe_unused]] const ssize_t written = ::send(connection, "x", 1, MSG_NOSIGNAL);
        }
    }
}

} // namespace

int main(int argc, char *argv[])
{
    std::signal(SIGPIPE, SIG_IGN);
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "lock" && argc == 3) {
        const int fd = ::open(argv[2], O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return refused("open");
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
            return refused("flock");
        say("held");
        while (!toldToEnd(-1)) {
        }
        return 0;
    }
    if (command == "listen" && argc == 4) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_un address = addressOf(argv[2]);
        if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
            return refused("bind");
        const int result = serve(fd, argv[3]);
        ::unlink(argv[2]);
        return result;
    }
    if (command == "listen-fd" && argc == 4)
        return serve(std::atoi(argv[2]), argv[3]);
    if (command == "ask" && argc == 3) {
        const int fd = connectTo(argv[2]);
        if (fd < 0)
            return refused("connect");
        if (::send(fd, "show\n", 5, MSG_NOSIGNAL) != 5)
            return refused("send");
        char answer[64] = {};
        const ssize_t length = ::read(fd, answer, sizeof answer - 1);
        say(length > 0 ? std::string("answered ") + std::string(answer, std::strcspn(answer, "\n")) : "closed");
        return 0;
    }
    if (command == "idle" && argc == 4) {
        const int count = std::atoi(argv[3]);
        int connected = 0;
        for (int i = 0; i < count; ++i)
            connected += connectTo(argv[2]) >= 0 ? 1 : 0;
        say("connected " + std::to_string(connected));
        while (!toldToEnd(-1)) {
        }
        return 0;
    }
    if (command == "endless" && argc == 3) {
        const int fd = connectTo(argv[2]);
        if (fd < 0)
            return refused("connect");
        // Far more than a copy could keep without noticing: 64 MiB of one line.
        const std::string block(4096, 'x');
        long long sent = 0;
        while (sent < 64LL * 1024 * 1024) {
            const ssize_t written = ::send(fd, block.data(), block.size(), MSG_NOSIGNAL);
            if (written <= 0) {
                say("dropped after " + std::to_string(sent));
                return 0;
            }
            sent += written;
        }
        say("kept " + std::to_string(sent));
        return 0;
    }
    if (command == "unfinished" && argc == 4) {
        const int fd = connectTo(argv[2]);
        if (fd < 0)
            return refused("connect");
        const std::string line(std::size_t(std::atoi(argv[3])), 'x');
        if (!line.empty() && ::send(fd, line.data(), line.size(), MSG_NOSIGNAL) != ssize_t(line.size()))
            return refused("send");
        say("sent");
        char byte;
        while (::read(fd, &byte, 1) > 0) {
        }
        say("dropped");
        return 0;
    }
    std::fprintf(stderr, "usage: see the head of peerprocess.cpp\n");
    return 2;
}
