#ifndef EFLASH_H
#define EFLASH_H

#include "toollinereader.h"
#include "toolprocess.h"

#include <QString>

namespace ToolOutput {
struct FlashLine;
}

// Checks a firmware image against the device type, keeps its payload in
// ./flashfile.tmp and runs ./eflash.exe on it, reporting its progress.
class eFlash : public ToolProcess {
    Q_OBJECT
    Q_PROPERTY(int progress READ progress WRITE setProgress NOTIFY progressChanged)

public:
    explicit eFlash(QObject *parent = nullptr);

    int progress() const;
    void setProgress(int value);

    Q_INVOKABLE void testFile(const QString &file, const QString &type);
    Q_INVOKABLE void flash(const QString &ip, const QString &mac);
    Q_INVOKABLE void deleteTemp();

    static QString tempPath();

signals:
    void progressChanged();
    void fileInvalid();
    void error();
    // The flashing program is missing or cannot be run: finished() will not
    // follow, so the scene must end the run itself.
    void startFailed();

private slots:
    void readOutput();
    void readLastLine();
    void onErrorOccurred(QProcess::ProcessError error);

private:
    static ToolOutput::FlashLine verdict(const ToolLineReader::Line &line);
    void handleLine(const ToolOutput::FlashLine &line);

    int m_progress = 0;
    // A failure printed inside a line too long to keep still fails the run.
    ToolLineReader m_lines { QByteArrayLiteral("ERROR") };
};

#endif // EFLASH_H
