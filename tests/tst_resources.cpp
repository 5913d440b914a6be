/*
 * Qt test class without test functions, run headless through QTEST_GUILESS_MAIN.
 */
#include <QtTest>

class Tstresources : public QObject {
    Q_OBJECT
};

QTEST_GUILESS_MAIN(Tstresources)
#include "tst_resources.moc"
