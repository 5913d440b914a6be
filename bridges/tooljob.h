#ifndef TOOLJOB_H
#define TOOLJOB_H

#include <QObject>

// The Windows job object that a tool's runs, and everything they start,
// belong to: an unhandled exception ends a process in it at once with its
// exception code (no crash dialog to wait behind), and closing the job ends
// whatever is still in it.
//
// A child of the process object it serves, so that it closes only when that
// object's QObject part goes: after QProcess's own destructor has ended a run
// still going (as a killed run, which the scene hears of as such), and then
// with whatever the tool left running. Elsewhere than on Windows it holds
// nothing and does nothing.
class ToolJob : public QObject {
public:
    explicit ToolJob(QObject *process);
    ~ToolJob() override;

    // Null where the system refused to make the job.
    Qt::HANDLE handle() const { return m_handle; }

    // Puts a process (its handle) into the job; false when the system
    // refuses, e.g. where the program's own job forbids jobs inside it.
    bool adopt(Qt::HANDLE process) const;

private:
    Qt::HANDLE m_handle = nullptr;
};

#endif // TOOLJOB_H
