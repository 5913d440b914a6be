#ifndef CRASHGUARD_H
#define CRASHGUARD_H

class QProcess;

// Keeps a crashing tool from hanging behind the system's crash dialog.
//
// On Windows an unhandled exception in a tool brings up Windows Error
// Reporting (or Wine's crash dialog), and the crashed process stays alive
// until somebody closes that dialog: the window would wait at the last
// percentage with no verdict. Windows skips the dialog for a child whose
// inherited error mode says so, but Wine neither inherits nor honours the
// error mode, so the guard goes one step further: it starts the tool as our
// debuggee, lets the tool's own exception handlers see every exception
// first, and ends the tool at once with the exception's code when nothing
// handled it (QProcess reports that as a crash). Being the debugger also
// means a tool cannot outlive the program: the system ends every debuggee
// of a process that ends, however it ends.
//
// Everywhere else the guard does nothing: a crash there ends the process
// on the spot.
namespace CrashGuard {

// Makes every later start of the process a guarded one.
void guard(QProcess &process);

// Stops guarding the running process, so that it can end without us: a
// debuggee that is killed waits for its debugger to hear of it, and a
// blocking wait on the thread that would hear it would wait in vain. Call it
// before kill() followed by waitForFinished(), and before destroying the
// process object.
void release(QProcess &process);

} // namespace CrashGuard

#endif // CRASHGUARD_H
