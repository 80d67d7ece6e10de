#pragma once

// What the fuzz targets share: the entry point each of them defines, a check that stops
// the run with a message when a property does not hold, and ways to cut one input into
// the several values a parser takes.

#include <QByteArrayView>
#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QString>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

#define FUZZ_REQUIRE(condition) ((condition) ? void() : Fuzz::fail(#condition, __FILE__, __LINE__))

namespace Fuzz {

[[noreturn]] inline void fail(const char *condition, const char *file, int line)
{
    std::fprintf(stderr, "%s:%d: property does not hold: %s\n", file, line, condition);
    std::abort();
}

inline QByteArrayView bytes(const uint8_t *data, size_t size)
{
    return QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size));
}

// The parts of `input` between 0xFF bytes, which UTF-8 text never holds; at most `count`
// parts, the last one holding the rest. Missing parts are empty.
inline QList<QByteArrayView> split(QByteArrayView input, qsizetype count)
{
    QList<QByteArrayView> parts;
    while (parts.size() + 1 < count) {
        const qsizetype at = input.indexOf('\xff');
        if (at < 0)
            break;
        parts.append(input.first(at));
        input = input.sliced(at + 1);
    }
    parts.append(input);
    while (parts.size() < count)
        parts.append(QByteArrayView());
    return parts;
}

// `bytes` as text, or absent when they are not valid UTF-8 whole (a character cut at the
// end counts as invalid).
inline std::optional<QString> utf8(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                       QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// A number from the front of `input`, which loses those bytes; zero bytes stand in for
// missing ones.
template <typename Number> Number take(QByteArrayView &input)
{
    unsigned char raw[sizeof(Number)] = {};
    const qsizetype used = std::min<qsizetype>(input.size(), qsizetype(sizeof raw));
    if (used > 0)
        std::memcpy(raw, input.data(), size_t(used));
    input = input.sliced(used);
    Number value;
    std::memcpy(&value, raw, sizeof value);
    return value;
}

// A folder for the files a target writes, kept for the whole run; in memory where the
// machine has /dev/shm, so that many writes a second cost little.
inline QString scratchFolder()
{
    const QString shm = QStringLiteral("/dev/shm");
    static const QTemporaryDir folder((QFileInfo(shm).isWritable() ? shm : QDir::tempPath()) +
                                      QStringLiteral("/tw-fuzz-XXXXXX"));
    return folder.path();
}

} // namespace Fuzz
