/*
 * Options are declared first and read later: the add functions register an option with the Qt
 * parser and keep a pointer to the caller's variable, and parse() writes through these pointers.
 * The variables must therefore outlive the parse() call and hold their defaults when they are
 * added. parse() applies the named shape first, then the single numbers, then the texts, and
 * leaves it to its caller to end the program.
 */
#include "BenchOptions.h"

#include <iostream>

using namespace Qt::StringLiterals;

BenchOptions::BenchOptions(const QString &description)
    : m_help({u"h"_s, u"help"_s}, u"Show this help."_s)
{
    m_parser.setApplicationDescription(description);
    m_parser.addOption(m_help);
}

void BenchOptions::addLoad(LoadConfig &into)
{
    m_load = &into;
    m_shape.emplace(u"shape"_s,
                    u"The load: \"default\" (many processes with a few sockets "
                    u"each) or \"wide\" (beside them, one process holding "
                    u"thousands of listening sockets). Default: default."_s,
                    u"name"_s, u"default"_s);
    m_parser.addOption(*m_shape);
    // Needed only for the help text, which shows the counts of both shapes; the dereference relies
    // on named() knowing "wide".
    const LoadConfig wide = *LoadConfig::named("wide");
    const auto count = [&](const char *name, const char *text, int minimum, int &field,
                           int wideValue) {
        addNumber(
            QString::fromLatin1(name),
            u"%1 (default %2, wide %3)."_s.arg(QString::fromLatin1(text)).arg(field).arg(wideValue),
            minimum, field);
    };
    count("processes", "Idle load processes", 1, into.processes, wide.processes);
    // At least 3, since standard input, output and error count among a process's descriptors.
    count("descriptors", "Open descriptors per load process", 3, into.descriptors,
          wide.descriptors);
    count("listeners", "Listening sockets spread over the load", 0, into.listeners, wide.listeners);
    count("crowded", "Listening sockets that the first load process holds besides its share", 0,
          into.crowded, wide.crowded);
}

void BenchOptions::addNumber(const QString &name, const QString &text, int minimum, int &into)
{
    QCommandLineOption option(name, text, u"n"_s, QString::number(into));
    m_parser.addOption(option);
    m_numbers.push_back({std::move(option), minimum, &into});
}

void BenchOptions::addText(const QString &name, const QString &text, const QString &valueName,
                           QString &into)
{
    QCommandLineOption option(name, text, valueName, into);
    m_parser.addOption(option);
    m_texts.push_back({std::move(option), &into});
}

std::optional<int> BenchOptions::parse(const QStringList &arguments)
{
    const auto fail = [&](const QString &message) {
        std::cerr << message.toStdString() << "\n\n" << m_parser.helpText().toStdString();
        return 2;
    };
    // Unlike QCommandLineParser::process(), parse() reports a mistake instead of ending the
    // program.
    if (!m_parser.parse(arguments))
        return fail(m_parser.errorText());
    if (m_parser.isSet(m_help)) {
        std::cout << m_parser.helpText().toStdString();
        return 0;
    }
    if (m_shape && m_parser.isSet(*m_shape)) {
        const QString name = m_parser.value(*m_shape);
        const auto shape = LoadConfig::named(name.toStdString());
        if (!shape)
            return fail(u"No load shape is called \"%1\"."_s.arg(name));
        *m_load = *shape;
    }
    // Only what is given overrides: the shape's counts are the defaults of the others.
    for (const Number &number : m_numbers) {
        // For an option that was not given, value() would return the default recorded in
        // addNumber(). With "--shape wide" alone, that would replace the 2000 processes of the
        // shape by the earlier count.
        if (!m_parser.isSet(number.option))
            continue;
        bool ok = false;
        // toInt() fails on words, fractions and overflow. Numbers ahead of the bad one have been
        // written by then.
        const int value = m_parser.value(number.option).toInt(&ok);
        if (!ok || value < number.minimum)
            return fail(u"--%1 takes a whole number of at least %2."_s
                            .arg(number.option.names().constFirst())
                            .arg(number.minimum));
        *number.into = value;
    }
    // No isSet() test here: an option that was not given yields the text its variable held when it
    // was added.
    for (const Text &text : m_texts)
        *text.into = m_parser.value(text.option);
    return std::nullopt;
}
