#include "registertypes.h"
#include "startup.h"

#include <QColor>
#include <QCryptographicHash>
#include <QFile>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QtTest>

// The scene's QML documents are compiled at build time and the engine must
// take that byte code, not the sources. Here their sources are gone from the
// resources (nodocuments.qrc keeps the rest): every document still loads only
// if its byte code is found by the path the scene names it with. The request
// worker's script stays a source and must still find the digest script it
// includes, which is compiled like the documents.
class TstPrecompiled : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void documents_data();
    void documents();
    void colours();
    void rootScene();
    void workers_data();
    void workers();

private:
    QTemporaryDir m_dir;
};

void TstPrecompiled::initTestCase()
{
    QVERIFY(m_dir.isValid());
    registerTypes();
    QVERIFY(QFile::exists(QStringLiteral(":/main")));
    Q_CLEANUP_RESOURCE(resources);
    QVERIFY(!QFile::exists(QStringLiteral(":/main")));
    QVERIFY(!QFile::exists(QStringLiteral(":/content/ListView")));
    QVERIFY(QFile::exists(QStringLiteral(":/content/qmldir")));
    QVERIFY(QFile::exists(QStringLiteral(":/content/get")));
    QVERIFY(!QFile::exists(QStringLiteral(":/content/md5")));
}

void TstPrecompiled::documents_data()
{
    QTest::addColumn<QString>("url");

    for (const char *url : { "qrc:///main", "qrc:/content/ListView", "qrc:/content/LineInput", "qrc:/content/PwdInput",
             "qrc:/content/InputDelegate", "qrc:/content/PwdDelegate", "qrc:/content/ButtonDelegate", "qrc:/content/FocusMark" })
        QTest::newRow(url) << QString::fromLatin1(url);
}

void TstPrecompiled::documents()
{
    QFETCH(QString, url);

    QQmlEngine engine;
    QQmlComponent component(&engine, QUrl(url));
    QVERIFY2(component.isReady(), qPrintable(component.errorString()));
}

// The scene's colours are a singleton, which no component can load by
// itself: a document of the folder's module reads one.
void TstPrecompiled::colours()
{
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQuick 2.0\nimport \"qrc:/content\"\nQtObject {\n    property color green: Colours.green\n}\n",
        QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("colours.qml"))));
    QScopedPointer<QObject> object(component.create());
    QVERIFY2(object, qPrintable(component.errorString()));
    QCOMPARE(object->property("green").value<QColor>(), QColor(QStringLiteral("#69c56e")));
}

// The whole panel, as the program starts it.
void TstPrecompiled::rootScene()
{
    QQmlEngine engine;
    Startup::setUpEngine(engine);
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:///main")));
    QScopedPointer<QObject> root(component.create());
    QVERIFY2(root, qPrintable(component.errorString()));
    auto *item = qobject_cast<QQuickItem *>(root.data());
    QVERIFY(item);
    QCOMPARE(item->childItems().size(), 1);
    QVERIFY(item->childItems().first()->property("height").toReal() > 0);
}

// The request worker as the panel runs it, and the digest script it includes
// by a path relative to its own.
void TstPrecompiled::workers_data()
{
    QTest::addColumn<QByteArray>("worker");
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("answer");

    QTest::newRow("request worker") << QByteArray("source: \"qrc:/content/get\"") << QByteArray("{ abort: true }") << "initfail"
                                    << QVariant(true);
    const QString digest = QString::fromLatin1(QCryptographicHash::hash("abc", QCryptographicHash::Md5).toHex());
    QTest::newRow("digest included by the request worker")
        << QByteArray("source: \"probe.js\"") << QByteArray("{ text: \"abc\" }") << "digest" << QVariant(digest);
}

void TstPrecompiled::workers()
{
    QFETCH(QByteArray, worker);
    QFETCH(QByteArray, message);
    QFETCH(QString, key);
    QFETCH(QVariant, answer);

    QFile probe(m_dir.filePath(QStringLiteral("probe.js")));
    QVERIFY(probe.open(QIODevice::WriteOnly | QIODevice::Truncate));
    probe.write("Qt.include(\"qrc:/content/get\");\n"
                "WorkerScript.onMessage = function (m) { WorkerScript.sendMessage({ digest: hex_md5(m.text) }); };\n");
    probe.close();

    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQuick 2.0\nWorkerScript {\n    property var reply: null\n    " + worker
            + "\n    onMessage: reply = messageObject\n    Component.onCompleted: sendMessage(" + message + ")\n}\n",
        QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("worker.qml"))));
    QScopedPointer<QObject> object(component.create());
    QVERIFY2(object, qPrintable(component.errorString()));
    QTRY_VERIFY_WITH_TIMEOUT(object->property("reply").isValid() && !object->property("reply").isNull(), 20000);
    QCOMPARE(object->property("reply").toMap().value(key), answer);
}

QTEST_MAIN(TstPrecompiled)
#include "tst_precompiled.moc"
