// A family of processes that the tests change one step at a time: its members fork, exit,
// open and close listening sockets, hand them to each other and exec. The head holds no
// socket itself; it reads one command a line on stdin, has a member carry it out over that
// member's channel, and answers one line on stdout when the step is complete:
//   fork M              member M forks a new member   -> "OK id pid"
//   listen M            a listening socket on 127.0.0.1 -> "OK port fd"
//   close M FD          -> "OK"
//   exit M              -> "OK" once the member has exited
//   pass FROM TO FD keep|move   FROM hands descriptor FD to TO (and closes it with move)
//                       -> "OK fd" (TO's new descriptor)
//   exec M [PATH]       member M execs this program again, keeping its descriptors; with
//                       PATH (a copy of this program) it execs that file under the same
//                       argument vector, so that only the executable changes
//   chdir M PATH        -> "OK"
//   name M NAME         sets the member's comm -> "OK"
//   user M UID          sets the member's effective user id -> "OK"
// Errors answer "ERR text". At start the head forks member 0 and prints "READY pid". A
// member whose parent exits becomes the head's child.
#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <netinet/in.h>
#include <string>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t messageSize = 512;

[[noreturn]] void fail(const char *what)
{
    std::perror(what);
    std::_Exit(2);
}

// One message on a channel, with at most one descriptor riding along.
bool sendMessage(int channel, const std::string &text, int fd = -1)
{
    iovec data{const_cast<char *>(text.data()), text.size()};
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    if (fd >= 0) {
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        cmsghdr *header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = SOL_SOCKET;
        header->cmsg_type = SCM_RIGHTS;
        header->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(header), &fd, sizeof fd);
    }
    return ::sendmsg(channel, &message, MSG_NOSIGNAL) >= 0;
}

// Receives one message; false at the end of the channel. `fd` gets the descriptor that came
// with it, or -1.
bool receiveMessage(int channel, std::string &text, int &fd)
{
    char buffer[messageSize];
    iovec data{buffer, sizeof buffer};
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    ssize_t length;
    do {
        length = ::recvmsg(channel, &message, 0);
    } while (length < 0 && errno == EINTR);
    if (length <= 0)
        return false;
    text.assign(buffer, size_t(length));
    fd = -1;
    for (cmsghdr *header = CMSG_FIRSTHDR(&message); header;
         header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_RIGHTS)
            std::memcpy(&fd, CMSG_DATA(header), sizeof fd);
    }
    return true;
}

int listenOnLoopback(unsigned &port)
{
    // No SOCK_CLOEXEC: the socket stays open across exec, as a server's does.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(fd, 8) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        ::close(fd);
        return -1;
    }
    port = ntohs(address.sin_port);
    return fd;
}

[[noreturn]] void serveMember(int channel, const char *self, int generation);

// Forks a new member; the parent answers its pid and hands the head the new channel.
void forkMember(int channel, const char *self)
{
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, pair) != 0) {
        sendMessage(channel, "ERR socketpair");
        return;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        sendMessage(channel, "ERR fork");
        return;
    }
    if (child == 0) {
        ::close(pair[0]);
        ::close(channel);
        serveMember(pair[1], self, 0);
    }
    ::close(pair[1]);
    sendMessage(channel, std::to_string(child), pair[0]);
    ::close(pair[0]);
}

// Carries out the head's commands until the channel ends or the member is told to exit.
[[noreturn]] void serveMember(int channel, const char *self, int generation)
{
    std::string command;
    int passed = -1;
    while (receiveMessage(channel, command, passed)) {
        char word[32] = {};
        char argument[400] = {};
        std::sscanf(command.c_str(), "%31s %399[^\n]", word, argument);
        const std::string verb = word;
        if (verb == "listen") {
            unsigned port = 0;
            const int fd = listenOnLoopback(port);
            sendMessage(channel, fd < 0 ? std::string("ERR listen")
                                        : std::to_string(port) + " " + std::to_string(fd));
        } else if (verb == "close") {
            ::close(std::atoi(argument));
            sendMessage(channel, "done");
        } else if (verb == "fork") {
            forkMember(channel, self);
        } else if (verb == "exit") {
            std::_Exit(0);
        } else if (verb == "send" || verb == "send-close") {
            // The descriptor rides on the first message; the second says the step is over,
            // so that the sender's copy is closed before anybody looks.
            const int fd = std::atoi(argument);
            sendMessage(channel, "descriptor", fd);
            if (verb == "send-close")
                ::close(fd);
            sendMessage(channel, "sent");
        } else if (verb == "take") {
            sendMessage(channel,
                        passed < 0 ? std::string("ERR nothing passed") : std::to_string(passed));
        } else if (verb == "exec") {
            const bool otherFile = argument[0] != '\0';
            const std::string channelText = std::to_string(channel);
            const std::string next = std::to_string(otherFile ? generation : generation + 1);
            ::execl(otherFile ? argument : self, self, "--member", channelText.c_str(),
                    "--generation", next.c_str(), static_cast<char *>(nullptr));
            sendMessage(channel, "ERR exec");
        } else if (verb == "chdir") {
            sendMessage(channel, ::chdir(argument) == 0 ? "done" : "ERR chdir");
        } else if (verb == "name") {
            ::prctl(PR_SET_NAME, argument);
            sendMessage(channel, "done");
        } else if (verb == "user") {
            const auto uid = static_cast<uid_t>(std::strtoul(argument, nullptr, 10));
            sendMessage(channel, ::seteuid(uid) == 0 ? "done" : "ERR seteuid");
        } else {
            sendMessage(channel, "ERR unknown");
        }
    }
    std::_Exit(0);
}

// The head's side: members by id, each with its channel.
struct Head
{
    const char *self;
    std::map<int, int> channels;
    int nextId = 0;

    std::string ask(int member, const std::string &command, int &fd, int passFd = -1)
    {
        const auto channel = channels.find(member);
        if (channel == channels.end())
            return "ERR no such member";
        std::string reply;
        if (!sendMessage(channel->second, command, passFd) ||
            !receiveMessage(channel->second, reply, fd))
            return "ERR member gone";
        return reply;
    }

    std::string run(const std::string &line)
    {
        char verb[32] = {};
        int a = -1, b = -1, c = -1;
        char rest[400] = {};
        const int fields = std::sscanf(line.c_str(), "%31s %d %399[^\n]", verb, &a, rest);
        if (fields < 2)
            return "ERR usage";
        const std::string command = verb;
        int fd = -1;
        if (command == "fork") {
            const std::string reply = ask(a, "fork", fd);
            if (fd < 0)
                return "ERR " + reply;
            channels[nextId] = fd;
            return "OK " + std::to_string(nextId++) + " " + reply;
        }
        if (command == "listen") {
            const std::string reply = ask(a, "listen", fd);
            return reply.rfind("ERR", 0) == 0 ? reply : "OK " + reply;
        }
        if (command == "close")
            return ask(a, std::string("close ") + rest, fd) == "done" ? "OK" : "ERR close";
        if (command == "chdir")
            return ask(a, std::string("chdir ") + rest, fd) == "done" ? "OK" : "ERR chdir";
        if (command == "name")
            return ask(a, std::string("name ") + rest, fd) == "done" ? "OK" : "ERR name";
        if (command == "user")
            return ask(a, std::string("user ") + rest, fd) == "done" ? "OK" : "ERR user";
        if (command == "exit") {
            const std::string reply = ask(a, "exit", fd); // the channel ends: the member is gone
            ::close(channels[a]);
            channels.erase(a);
            return reply == "ERR member gone" ? "OK" : "ERR " + reply;
        }
        if (command == "exec") {
            const std::string reply = ask(a, std::string("exec ") + rest, fd);
            return reply == "ready" ? "OK" : "ERR " + reply;
        }
        if (command == "pass") {
            char mode[8] = {};
            if (std::sscanf(rest, "%d %d %7s", &b, &c, mode) != 3)
                return "ERR usage";
            const bool move = std::string(mode) == "move";
            ask(a, (move ? "send-close " : "send ") + std::to_string(c), fd);
            std::string done;
            int none = -1;
            if (fd < 0 || !receiveMessage(channels[a], done, none) || done != "sent")
                return "ERR nothing sent";
            int unused = -1;
            const std::string reply = ask(b, "take", unused, fd);
            ::close(fd); // the head keeps no copy
            return reply.rfind("ERR", 0) == 0 ? reply : "OK " + reply;
        }
        return "ERR unknown";
    }
};

} // namespace

int main(int argc, char **argv)
{
    // Members reap nothing by hand: children that exit go at once, leaving no zombie.
    std::signal(SIGCHLD, SIG_IGN);
    if (argc == 5 && std::strcmp(argv[1], "--member") == 0) {
        const int channel = std::atoi(argv[2]);
        sendMessage(channel, "ready"); // the exec is done
        serveMember(channel, argv[0], std::atoi(argv[4]));
    }

    // Orphaned members come to the head, which reaps them, rather than to an init that may
    // leave them as zombies.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);

    Head head{argv[0], {}, 0};
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0)
        fail("socketpair");
    const pid_t first = ::fork();
    if (first < 0)
        fail("fork");
    if (first == 0) {
        ::close(pair[0]);
        // The member's end must survive its execs.
        const int channel = ::dup(pair[1]);
        ::close(pair[1]);
        serveMember(channel, argv[0], 0);
    }
    ::close(pair[1]);
    head.channels[head.nextId++] = pair[0];
    std::printf("READY %d\n", int(first));
    std::fflush(stdout);

    char line[512];
    while (std::fgets(line, sizeof line, stdin)) {
        line[std::strcspn(line, "\n")] = '\0';
        std::printf("%s\n", head.run(line).c_str());
        std::fflush(stdout);
    }
    return 0; // members end when their channels close
}
