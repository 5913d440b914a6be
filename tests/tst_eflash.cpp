/*
 * Qt test executable with an empty test class, started by QTEST_GUILESS_MAIN.
 */
#include <QtTest>

class Tsteflash : public QObject {
    Q_OBJECT
};

QTEST_GUILESS_MAIN(Tsteflash)
#include "tst_eflash.moc"
