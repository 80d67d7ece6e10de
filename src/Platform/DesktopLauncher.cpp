/*
 * Builds an argument vector from an entry's Exec key and starts it as a detached process. open(),
 * launch() and openTerminal() share startEntry(), which looks the entry up, lets commandLine()
 * split and expand the Exec value, and passes the result to start(). The line is split before any
 * field code is expanded, so blanks or quotes in a target cannot create further arguments.
 * openDefaultTerminal() goes straight to start(), and openWithDefault() leaves the choice of
 * program to Qt.
 */
#include "DesktopLauncher.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace TideWarden::Platform::DesktopLauncher {

namespace {

// `quoted` survives the removal of the quotes because Expansion refuses field codes in quoted
// arguments.
struct Token
{
    QString text;
    bool quoted = false;
};

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n';
}

// A quoted argument is taken whole: inside it a backslash escapes ", `, $ and itself.
// Everything else stands for itself, since no shell ever sees the result.
std::optional<QList<Token>> tokens(QStringView exec)
{
    QList<Token> result;
    qsizetype i = 0;
    for (;;) {
        while (i < exec.size() && isBlank(exec[i]))
            ++i;
        // A blank line gives an empty list rather than a failure; commandLine() rejects it
        // afterwards.
        if (i == exec.size())
            return result;
        Token token;
        if (exec[i] == u'"') {
            token.quoted = true;
            for (++i; i < exec.size() && exec[i] != u'"'; ++i) {
                // This is the second layer of escapes, after the one resolved when the entry was
                // read. Two backslashes and a "$" in the file arrive here as one backslash and
                // "$", and become "$". Before any other character the backslash is kept.
                if (exec[i] == u'\\' && i + 1 < exec.size() &&
                    QStringView(u"\"`$\\").contains(exec[i + 1]))
                    ++i;
                token.text += exec[i];
            }
            if (i == exec.size())
                return std::nullopt; // unclosed quote
            ++i;
            if (i < exec.size() && !isBlank(exec[i]))
                return std::nullopt; // text glued to a closing quote
        } else {
            for (; i < exec.size() && !isBlank(exec[i]); ++i) {
                if (exec[i] == u'"')
                    return std::nullopt; // a quote that opens inside an argument
                token.text += exec[i];
            }
        }
        result.append(token);
    }
}

QString asFile(const QUrl &url)
{
    return url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded);
}

QString asUrl(const QUrl &url)
{
    return url.toString(QUrl::FullyEncoded);
}

// Expands the tokens of one Exec line and remembers whether the target found a place. It keeps
// references to the entry and the target, so both must outlive it.
class Expansion
{
public:
    Expansion(const DesktopEntries::Entry &entry, const std::optional<QUrl> &target)
        : m_entry(entry), m_target(target)
    {
    }

    bool placedTarget() const { return m_placedTarget; }

    // Appends what `token` stands for; false when it holds a code that may not be there.
    bool append(const Token &token, QStringList &arguments)
    {
        // These two count only as a whole unquoted argument. Without a target they add no argument
        // at all.
        if (!token.quoted && (token.text == u"%F" || token.text == u"%U")) {
            m_placedTarget = true;
            if (m_target)
                arguments.append(token.text == u"%F" ? asFile(*m_target) : asUrl(*m_target));
            return true;
        }
        if (!token.quoted && token.text == u"%i") {
            const QString icon = m_entry.keys.value(u"Icon"_s);
            if (!icon.isEmpty())
                arguments << u"--icon"_s << icon;
            return true;
        }
        QString text;
        bool hadCode = false;
        for (qsizetype i = 0; i < token.text.size(); ++i) {
            if (token.text[i] != u'%') {
                text += token.text[i];
                continue;
            }
            // A lone "%" at the end of an argument has no code to name, so the line is malformed.
            if (++i == token.text.size())
                return false;
            const QChar code = token.text[i];
            if (code == u'%') {
                text += u'%';
                continue;
            }
            // "%%" was handled above, so a literal percent sign is still allowed inside quotes.
            if (token.quoted)
                return false;
            hadCode = true;
            if (!appendCode(code, text))
                return false;
        }
        // A code that stands for nothing leaves no empty argument behind.
        if (!hadCode || !text.isEmpty())
            arguments.append(text);
        return true;
    }

private:
    bool appendCode(QChar code, QString &text)
    {
        switch (code.unicode()) {
        case u'f':
        case u'u':
            // Set even when there is no target; commandLine() reads it only when there is one.
            m_placedTarget = true;
            if (m_target)
                text += code == u'f' ? asFile(*m_target) : asUrl(*m_target);
            return true;
        case u'c':
            text += m_entry.keys.value(u"Name"_s);
            return true;
        case u'k':
            text += m_entry.path;
            return true;
        case u'd':
        case u'D':
        case u'n':
        case u'N':
        case u'v':
        case u'm':
            return true; // deprecated, expanded to nothing
        default:
            return false; // unknown, or %F, %U, %i inside an argument
        }
    }

    const DesktopEntries::Entry &m_entry;
    const std::optional<QUrl> &m_target;
    bool m_placedTarget = false;
};

bool start(QStringList arguments, const QString &workingDirectory)
{
    // takeFirst() needs a non-empty list, which commandLine() guarantees and openDefaultTerminal()
    // supplies. The list is a copy, so the caller's stays intact.
    const QString program = QStandardPaths::findExecutable(arguments.takeFirst());
    if (program.isEmpty())
        return false;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setWorkingDirectory(workingDirectory);
    // The null device keeps the started program from sharing this process's input and output
    // streams.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    return process.startDetached();
}

bool startEntry(const QString &desktopId, const std::optional<QUrl> &target,
                const std::optional<QString> &folder)
{
    const auto entry = DesktopEntries::find(desktopId);
    const auto arguments = entry ? commandLine(*entry, target) : std::nullopt;
    // `arguments` is set only when `entry` is, so the entry is dereferenced only after it was
    // found. A given folder takes precedence over the entry's Path key; with neither, the
    // directory is empty and the program inherits this process's.
    return arguments && start(*arguments, folder.value_or(entry->keys.value(u"Path"_s)));
}

} // namespace

std::optional<QStringList> commandLine(const DesktopEntries::Entry &entry,
                                       const std::optional<QUrl> &target)
{
    const auto parts = tokens(entry.keys.value(u"Exec"_s));
    if (!parts)
        return std::nullopt;
    Expansion expansion(entry, target);
    QStringList arguments;
    for (const Token &token : *parts) {
        if (!expansion.append(token, arguments))
            return std::nullopt;
    }
    // The first argument must name a program; a line that begins with "" fails here.
    if (arguments.isEmpty() || arguments.front().isEmpty())
        return std::nullopt;
    // The Exec line "viewer" with the file /tmp/a.txt gives viewer and /tmp/a.txt, while "viewer
    // %U" has already placed the target and gets nothing more.
    if (target && !expansion.placedTarget())
        arguments.append(asFile(*target));
    return arguments;
}

bool open(const QString &desktopId, const QUrl &target)
{
    return startEntry(desktopId, target, std::nullopt);
}

bool launch(const QString &desktopId)
{
    return startEntry(desktopId, std::nullopt, std::nullopt);
}

bool openTerminal(const QString &desktopId, const QString &folder)
{
    return startEntry(desktopId, std::nullopt, folder);
}

bool openDefaultTerminal(const QString &folder)
{
    return start({u"x-terminal-emulator"_s}, folder);
}

void openWithDefault(const QUrl &target)
{
    QDesktopServices::openUrl(target);
}

} // namespace TideWarden::Platform::DesktopLauncher
