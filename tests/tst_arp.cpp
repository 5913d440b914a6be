/*
 * Qt test program whose class declares no test slots, run without a GUI.
 */
#include <QtTest>

class Tstarp : public QObject {
    Q_OBJECT
};

QTEST_GUILESS_MAIN(Tstarp)
#include "tst_arp.moc"
