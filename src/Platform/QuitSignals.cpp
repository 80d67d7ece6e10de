#include "QuitSignals.h"

#include <QMetaObject>
#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace TideWarden::Platform {
namespace {

constexpr std::array quitSignals{SIGTERM, SIGINT, SIGHUP};

// The pipe between the handler and the notifier: [0] read end, [1] write end.
int signalPipe[2] = {-1, -1};

// Set once the event loop of the object's thread has run: from then on the notifier reads
// the pipe.
volatile std::sig_atomic_t loopRuns = 0;

void onSignal(int signalNumber)
{
    if (!loopRuns)
        ::_exit(0);
    const int savedErrno = errno;
    const auto byte = static_cast<unsigned char>(signalNumber);
    // A full pipe already holds a wake-up, so a lost byte loses nothing.
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
    errno = savedErrno;
}

void setHandler(void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : quitSignals)
        sigaction(signalNumber, &action, nullptr);
}

} // namespace

QuitSignals::QuitSignals(QObject *parent) : QObject(parent)
{
    Q_ASSERT(signalPipe[0] < 0);
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        signalPipe[0] = signalPipe[1] = -1;
        return;
    }
    m_notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QuitSignals::readPending);
    loopRuns = 0;
    QMetaObject::invokeMethod(
        this, [] { loopRuns = 1; }, Qt::QueuedConnection);
    setHandler(onSignal);
}

QuitSignals::~QuitSignals()
{
    if (!m_notifier)
        return;
    // Handlers go before the pipe closes, or a late signal would write to a closed or reused
    // descriptor.
    setHandler(SIG_DFL);
    delete m_notifier;
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
}

void QuitSignals::readPending()
{
    // Drains the pipe; the non-blocking read ends the loop once it is empty.
    unsigned char byte = 0;
    while (::read(signalPipe[0], &byte, 1) == 1)
        emit received(byte);
}

} // namespace TideWarden::Platform
