#pragma once

// Tests that only an X server can show. Such a test opens with
//
//     if (!onXServer())
//         return;
//
// run there, it goes on; run elsewhere, it runs again on an X server of its own and takes
// that run's result.

#include "DesktopSession.h"

#include <QGuiApplication>
#include <QTest>

// True on an X server. Elsewhere runs the current test function and data row again by
// rerunOnXServer() on a screen of `screen` pixels, records a failure unless that run passed,
// and returns false.
inline bool onXServer(QSize screen = {1280, 800})
{
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        return true;
    const QString failure =
        rerunOnXServer(QTest::currentTestFunction(), screen, QTest::currentDataTag());
    QTest::qVerify(failure.isEmpty(), "the run on the X server passed", qPrintable(failure),
                   __FILE__, __LINE__);
    return false;
}

// The rows of a test that photographs at each scale Qt may be asked for: 1, 1.5 and 2.
inline void addScaleRows()
{
    QTest::addColumn<QString>("scale");
    for (const char *scale : {"1", "1.5", "2"})
        QTest::newRow(scale) << QString::fromLatin1(scale);
}

// Runs `testFunction` of this test program on an X server with room for a whole window at
// every scale, Qt scaling by the current row's scale, and records a failure unless it passed.
inline void rerunAtScale(const char *testFunction)
{
    QFETCH(QString, scale);
    QProcessEnvironment scaled;
    scaled.insert(QStringLiteral("QT_SCALE_FACTOR"), scale);
    const QString failure = rerunOnXServer(testFunction, {2560, 1600}, nullptr, scaled);
    QTest::qVerify(failure.isEmpty(), "the run on the X server passed", qPrintable(failure),
                   __FILE__, __LINE__);
}
