// Runs a fuzz target once over every file below the folders and files named on its
// command line, so that the normal build checks the seed corpora on each change. Fails
// when it finds no input at all, so that a wrong path cannot pass.

#include "FuzzInput.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

QStringList inputsBelow(const QString &path)
{
    if (QFileInfo(path).isFile())
        return {path};
    QStringList files;
    QDirIterator entries(path, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (entries.hasNext())
        files.append(entries.next());
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

int main(int argc, char **argv)
{
    qsizetype replayed = 0;
    for (int i = 1; i < argc; ++i) {
        for (const QString &path : inputsBelow(QFile::decodeName(argv[i]))) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
                return 1;
            }
            const QByteArray input = file.readAll();
            LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(input.constData()),
                                   size_t(input.size()));
            ++replayed;
        }
    }
    std::printf("%lld inputs replayed\n", static_cast<long long>(replayed));
    return replayed > 0 ? 0 : 1;
}
