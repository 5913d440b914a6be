#ifndef STANDINS_H
#define STANDINS_H

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QTemporaryDir>

// A temporary working directory that holds the two stand-in tools under the
// names the bridges run, with an empty device registry. While it exists it is
// the current directory, because the bridges address the tools and the
// temporary payload file relative to it.
class StandinDir {
public:
    // Installs both tools; withTools = false leaves them out, for runs whose
    // tool is missing.
    explicit StandinDir(bool withTools = true);
    // Installs this executable under both names instead of the stand-in.
    explicit StandinDir(const QString &tool);
    ~StandinDir();

    StandinDir(const StandinDir &) = delete;
    StandinDir &operator=(const StandinDir &) = delete;

    bool isValid() const { return m_valid; }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

    // Registry entry of a simulated device, as the device simulator writes it.
    bool writeDevice(const QString &ip, const QJsonObject &entry) const;
    bool removeDevice(const QString &ip) const;
    // The payload the eflash stand-in received for ip (empty when none).
    QByteArray received(const QString &ip) const;

    // Every start of a stand-in tool in this directory, oldest first.
    QList<QJsonObject> calls() const;
    void clearCalls() const;

    bool writeFile(const QString &name, const QByteArray &bytes) const;

    // The built stand-in executable, which acts by the name it is copied to.
    static QString standinSource();

private:
    StandinDir(bool withTools, const QString &tool);

    QTemporaryDir m_dir;
    QString m_previous;
    bool m_valid = false;
};

#endif // STANDINS_H
