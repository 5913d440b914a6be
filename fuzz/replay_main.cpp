// Runs a fuzz target over stored inputs without libFuzzer: every seed and
// every input that ever failed, so that the finds stay fixed in any build.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
// Weak, so its address is null when the target defines no initializer and the call below is
// skipped.
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) __attribute__((weak));

int main(int argc, char *argv[])
{
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    QStringList files;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QFile::decodeName(argv[i]);
        // Directories are walked with their subdirectories, hidden files included.
        if (QFileInfo(arg).isDir()) {
            QDirIterator it(arg, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (it.hasNext())
                files.append(it.next());
        } else {
            files.append(arg);
        }
    }
    // Sorting gives every run the same order of inputs.
    files.sort();
    int count = 0;
    for (const QString &path : qAsConst(files)) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
            return 1;
        }
        const QByteArray bytes = file.readAll();
        std::fprintf(stderr, "replay %s\n", qPrintable(path));
        // A failing check aborts inside the target, so reaching the summary means every input
        // passed.
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()));
        ++count;
    }
    std::printf("%d inputs replayed\n", count);
    // An empty set of inputs counts as a failure, so a wrong path cannot pass silently.
    return count > 0 ? 0 : 1;
}
