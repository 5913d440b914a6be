/*
 * The constructor builds the directory in steps (registry folder, tool copies, switch of working
 * directory), folding each result into m_valid. The destructor switches back. Every other method
 * reaches files by names relative to the directory: simdevices/<ip>.json and <ip>.received per
 * device, and the call log standin-calls.jsonl.
 */
#include "standindir.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

StandinDir::StandinDir(bool withTools) : StandinDir(withTools, standinSource()) { }

StandinDir::StandinDir(const QString &tool) : StandinDir(true, tool) { }

// m_previous is taken before anything changes, so the destructor can go back even when setup stops
// partway; an invalid temporary directory leaves m_valid false and the working directory
// untouched.
StandinDir::StandinDir(bool withTools, const QString &tool) : m_previous(QDir::currentPath())
{
    if (!m_dir.isValid())
        return;
    m_valid = QDir(m_dir.path()).mkpath(QStringLiteral("simdevices"));
    if (withTools) {
        for (const QString &name : { QStringLiteral("arpping.exe"), QStringLiteral("eflash.exe") }) {
            const QString target = m_dir.filePath(name);
            // The && short-circuits: once one step fails, the later copy and the directory switch
            // are skipped. The copy is made owner-executable so it can be run.
            m_valid = m_valid && QFile::copy(tool, target)
                && QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
    }
    // The working directory changes last, and only when every step before it succeeded.
    m_valid = m_valid && QDir::setCurrent(m_dir.path());
}

StandinDir::~StandinDir()
{
    // Leave the directory before it is removed, so that later tests do not
    // run in a deleted working directory.
    QDir::setCurrent(m_previous);
}

QString StandinDir::standinSource()
{
    return QStringLiteral(BURNLIGHT_STANDIN);
}

bool StandinDir::writeDevice(const QString &ip, const QJsonObject &entry) const
{
    // Truncates any entry already there, so writing twice replaces it.
    return writeFile(QStringLiteral("simdevices/") + ip + QStringLiteral(".json"), QJsonDocument(entry).toJson());
}

bool StandinDir::removeDevice(const QString &ip) const
{
    return QFile::remove(m_dir.filePath(QStringLiteral("simdevices/") + ip + QStringLiteral(".json")));
}

QByteArray StandinDir::received(const QString &ip) const
{
    QFile file(m_dir.filePath(QStringLiteral("simdevices/") + ip + QStringLiteral(".received")));
    // A missing or unreadable file gives the same empty result as an empty payload.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QList<QJsonObject> StandinDir::calls() const
{
    QList<QJsonObject> out;
    QFile file(m_dir.filePath(QStringLiteral("standin-calls.jsonl")));
    if (!file.open(QIODevice::ReadOnly))
        return out;
    // One JSON object per line; blank lines are skipped, and a line that does not parse is still
    // appended, as an empty object.
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (!line.trimmed().isEmpty())
            out.append(QJsonDocument::fromJson(line).object());
    }
    return out;
}

void StandinDir::clearCalls() const
{
    QFile::remove(m_dir.filePath(QStringLiteral("standin-calls.jsonl")));
}

bool StandinDir::writeFile(const QString &name, const QByteArray &bytes) const
{
    QFile file(m_dir.filePath(name));
    // True only when the file opened, every byte was written and the flush succeeded; a name in a
    // subfolder needs that folder to exist already.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size() && file.flush();
}
