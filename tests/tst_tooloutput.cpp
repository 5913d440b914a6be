/*
 * Qt test runner for a class declaring no test slots, without a GUI.
 */
#include <QtTest>

class Tsttooloutput : public QObject {
    Q_OBJECT
};

QTEST_GUILESS_MAIN(Tsttooloutput)
#include "tst_tooloutput.moc"
