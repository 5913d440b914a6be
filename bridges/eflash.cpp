#include "eflash.h"

#include "firmware.h"
#include "tooloutput.h"

#include <QFile>
#include <QFileInfo>

namespace {
constexpr qint64 CopyBlock = 1 << 20;
} // namespace

eFlash::eFlash(QObject *parent) : ToolProcess(QStringLiteral("./eflash.exe"), parent)
{
    connect(this, &QProcess::readyReadStandardOutput, this, &eFlash::readOutput);
    // QProcess announces the end of the output just before finished(), after
    // the last read: the scene's handlers of finished() run before any C++
    // slot of finished() would, so the last line has to be read here.
    connect(this, &QProcess::readChannelFinished, this, &eFlash::readLastLine);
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

    const qint64 size = image.size();
    QByteArray trailer;
    if (size >= Firmware::TrailerSize && image.seek(size - Firmware::TrailerSize))
        trailer = image.read(Firmware::TrailerSize);
    if (!Firmware::trailerMatches(trailer, type)) {
        emit fileInvalid();
        return;
    }

    image.seek(0);
    QFile temp(tempPath());
    bool written = temp.open(QIODevice::WriteOnly | QIODevice::Truncate);
    qint64 left = size - Firmware::TrailerSize;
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
    endRun();
    // A partial last line of the earlier run is dropped, as starting drops
    // what the process itself still held.
    m_lines.clear();
    startRun({ QStringLiteral("-i"), ip, QStringLiteral("-m"), mac, tempPath(), QStringLiteral("--verbose") });
}

void eFlash::deleteTemp()
{
    QFile::remove(tempPath());
}

void eFlash::readOutput()
{
    // Read in pieces and judged straight from the reader's bytes: reading the
    // device line by line costs a buffer scan and a copy per line, which a
    // program that floods its output makes the window feel. The reader is
    // asked afresh for every line, because a handler of the signals below may
    // run this again (waitForFinished in flash) or start a new run.
    ToolLineReader::Line line;
    do {
        while (m_lines.next(&line))
            handleLine(verdict(line));
    } while (m_lines.readFrom(*this));
}

void eFlash::readLastLine()
{
    readOutput();
    // A handler above may have started the next run, whose output this is
    // not.
    if (state() != QProcess::NotRunning)
        return;
    // What the program printed after its last line feed is its last line: a
    // failure reported there must still fail the run. A run that was killed
    // or crashed may have been cut anywhere in it, so that piece says nothing.
    ToolLineReader::Line last;
    if (m_lines.rest(&last) && exitStatus() == QProcess::NormalExit)
        handleLine(verdict(last));
}

ToolOutput::FlashLine eFlash::verdict(const ToolLineReader::Line &line)
{
    // Of a line too long to keep only the failure is certain: its percentage
    // would be read from an end that may be anything, so it moves nothing.
    if (line.dropped) {
        ToolOutput::FlashLine dropped;
        dropped.error = line.marked;
        return dropped;
    }
    return ToolOutput::readFlashLine(line.data, line.size);
}

void eFlash::handleLine(const ToolOutput::FlashLine &line)
{
    if (line.progress)
        setProgress(line.value);
    if (line.error)
        emit error();
}

void eFlash::onErrorOccurred(QProcess::ProcessError error)
{
    if (error == QProcess::FailedToStart)
        emit startFailed();
}
