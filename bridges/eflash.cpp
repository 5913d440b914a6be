#include "eflash.h"

#include "tooloutput.h"

#include <QFile>
#include <QFileInfo>

namespace {
constexpr qint64 CopyBlock = 1 << 20;
const char TrailerMagic[] = "QRV";
} // namespace

eFlash::eFlash(QObject *parent) : QProcess(parent)
{
    setProgram(QStringLiteral("./eflash.exe"));
    connect(this, &QProcess::readyReadStandardOutput, this, &eFlash::readOutput);
    connect(this, &QProcess::errorOccurred, this, &eFlash::onErrorOccurred);
}

QString eFlash::tempPath()
{
    return QStringLiteral("./flashfile.tmp");
}

int eFlash::progress() const
{
    return m_progress;
}

void eFlash::setProgress(int value)
{
    if (value == m_progress)
        return;
    m_progress = value;
    emit progressChanged();
}

void eFlash::testFile(const QString &file, const QString &type)
{
    // Whatever happens below, no payload of an earlier check may survive.
    QFile::remove(tempPath());

    // Only a regular file can be an image; opening a FIFO or a device would
    // block the window until somebody writes to it.
    if (!QFileInfo(file).isFile()) {
        emit fileInvalid();
        return;
    }
    QFile image(file);
    if (!image.open(QIODevice::ReadOnly)) {
        emit fileInvalid();
        return;
    }

    // The trailer is compared as raw bytes: a NUL or line feed in it, or a
    // file shorter than the trailer, can never name a device.
    const qint64 size = image.size();
    const QByteArray expected = QByteArray(TrailerMagic) + type.toUtf8();
    QByteArray trailer;
    if (size >= 4 && image.seek(size - 4))
        trailer = image.read(4);
    // Not even a type code carrying the same byte makes such a trailer valid.
    if (trailer.size() != 4 || trailer != expected || trailer.contains('\n') || trailer.contains('\0')) {
        emit fileInvalid();
        return;
    }

    image.seek(0);
    QFile temp(tempPath());
    bool written = temp.open(QIODevice::WriteOnly | QIODevice::Truncate);
    qint64 left = size - 4;
    QByteArray block;
    while (written && left > 0) {
        block = image.read(qMin(left, CopyBlock));
        written = !block.isEmpty() && temp.write(block) == block.size();
        left -= block.size();
    }
    if (written) {
        written = temp.flush();
        temp.close();
        written = written && temp.error() == QFileDevice::NoError;
    }
    if (!written) {
        // A partial payload must never be flashed.
        temp.remove();
        emit fileInvalid();
    }
}

void eFlash::flash(const QString &ip, const QString &mac)
{
    // A process that has not been reaped yet cannot be started again, and
    // QProcess ignores new arguments while the earlier run is still going.
    if (state() != QProcess::NotRunning) {
        kill();
        waitForFinished(3000);
    }
    setArguments({ QStringLiteral("-i"), ip, QStringLiteral("-m"), mac, tempPath(), QStringLiteral("--verbose") });
    start(QIODevice::ReadWrite);
}

void eFlash::deleteTemp()
{
    QFile::remove(tempPath());
}

void eFlash::readOutput()
{
    while (canReadLine()) {
        QString text = ToolOutput::decodeLine(readLine());
        if (ToolOutput::isProgress(text)) {
            text = ToolOutput::stripProgress(text);
            setProgress(ToolOutput::progressValue(text));
        }
        if (ToolOutput::isError(text))
            emit error();
    }
}

void eFlash::onErrorOccurred(QProcess::ProcessError error)
{
    if (error == QProcess::FailedToStart)
        emit startFailed();
}
