#pragma once

// The command line of both benchmarks: the load's shape and counts, which they share, and
// each benchmark's own options. A count given on the command line overrides the shape's.

#include "SyntheticLoad.h"

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class BenchOptions
{
public:
    explicit BenchOptions(const QString &description);

    // The load: --shape and the counts of LoadConfig, read into `into`.
    void addLoad(LoadConfig &into);
    // A whole number of at least `minimum`; `into` holds the default and receives the value.
    void addNumber(const QString &name, const QString &text, int minimum, int &into);
    void addText(const QString &name, const QString &text, const QString &valueName, QString &into);

    // Nothing when the benchmark is to run; otherwise the exit code: 0 after --help, 2
    // after a mistake, which is printed with the help.
    std::optional<int> parse(const QStringList &arguments);

private:
    struct Number
    {
        QCommandLineOption option;
        int minimum;
        int *into;
    };
    struct Text
    {
        QCommandLineOption option;
        QString *into;
    };

    QCommandLineParser m_parser;
    QCommandLineOption m_help;
    std::optional<QCommandLineOption> m_shape;
    LoadConfig *m_load = nullptr;
    std::vector<Number> m_numbers;
    std::vector<Text> m_texts;
};
