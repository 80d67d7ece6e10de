// The program's entry point: the snapshot mode when the command line asks for it,
// otherwise the tray application, once per user.

#include "Accessibility.h"
#include "AppDelegate.h"
#include "ProcessKiller.h"
#include "QuitSignals.h"
#include "SessionBusGate.h"
#include "SingleInstance.h"
#include "Snapshot.h"

#include <QApplication>

#include <cstdio>
#include <unistd.h>

using namespace Qt::StringLiterals;

using namespace TideWarden;

namespace {

QStringList argumentList(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

// The exit status of a start that found another instance running: 0, since the user's
// instance runs, whether or not this start could reach it.
int handOver(Platform::SingleInstance::Role role)
{
    if (role == Platform::SingleInstance::Role::unreachable)
        std::fputs("Tide Warden is already running.\n", stderr);
    return 0;
}

// The snapshot mode: renders the screens into `folder` and ends. Qt is shown the program's
// path alone, so that a folder named like one of Qt's own options stays a folder.
int snapshot(char *program, const QString &folder, bool dark)
{
    Snapshot::choosePlatform();
    QCoreApplication::setApplicationName(u"tidewarden"_s);
    int qtArgc = 1;
    char *qtArgv[] = {program, nullptr};
    QApplication app(qtArgc, qtArgv);
    return Snapshot::run(folder, dark);
}

} // namespace

int main(int argc, char **argv)
{
    const QStringList arguments = argumentList(argc, argv);
    if (const auto folder = Snapshot::outputDirectory(arguments))
        return snapshot(argv[0], *folder, Snapshot::wantsDark(arguments));

    // The name decides the settings folder (~/.config/tidewarden), so it comes first.
    QCoreApplication::setApplicationName(u"tidewarden"_s);
    QGuiApplication::setDesktopFileName(u"tidewarden"_s);
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    // Before the first window: the application element is the views' own too.
    Views::Accessibility::install();

    Platform::QuitSignals quitSignals;
    QObject::connect(&quitSignals, &Platform::QuitSignals::received, &app, &QCoreApplication::quit);

    // A bus that does not answer in time is left for the run: the lock still keeps one
    // instance, and the tray icon, the hot key and the panel need no bus.
    constexpr int busAnswerMs = 3000;
    Platform::SessionBusGate::closeIfSilent(busAnswerMs);
    Platform::SingleInstance instance;
    if (const auto role = instance.claim(); role != Platform::SingleInstance::Role::first)
        return handOver(role);

    int status = 0;
    {
        Shell::AppDelegate delegate;
        QObject::connect(&instance, &Platform::SingleInstance::toggleRequested, &delegate,
                         &Shell::AppDelegate::togglePanel);
        delegate.launch();
        status = app.exec();
    }
    // The windows and the tray icon have gone with the delegate; the desktop is told now,
    // not when the program ends. A kill the user asked for still sends what it will send,
    // its SIGKILL at the escalation deadline at most, so that quitting right after it does
    // not leave the process running.
    QGuiApplication::sync();
    TideWardenKit::ProcessKiller::finishPending();
    // Everything is saved as it changes, and a scan still running on the thread pool only
    // reads; the application object's end would wait for it, and hold up a logout.
    std::fflush(nullptr);
    ::_exit(status);
}
