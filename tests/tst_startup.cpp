/*
 * QTEST_GUILESS_MAIN runs this slotless Qt test object without a GUI application.
 */
#include <QtTest>

class Tststartup : public QObject {
    Q_OBJECT
};

QTEST_GUILESS_MAIN(Tststartup)
#include "tst_startup.moc"
