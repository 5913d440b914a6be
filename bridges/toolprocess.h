#ifndef TOOLPROCESS_H
#define TOOLPROCESS_H

#include <QProcess>
#include <QString>
#include <QStringList>

class ToolJob;

// The process side that both tool bridges share: one external program from
// the working directory, run again and again, one run at a time.
//
// On Windows every run goes into a job object of this object's own before the
// tool runs any code of its own: the tool is created suspended, put into the
// job and only then resumed. The job lets an unhandled exception end the tool
// at once with its exception code (instead of waiting behind the system's
// crash dialog, with the window stuck at the last percentage), and it ends
// everything in it, the tool and whatever the tool started, when its last
// handle closes: when this object goes, or when the program ends, however it
// ends. Nothing else about the tool changes: no debugger, no other
// environment, its own exception handlers and crash handling run as when a
// technician starts it by hand.
//
// No meta-object of its own: the scene sees Arp and Flash as derived straight
// from QProcess.
class ToolProcess : public QProcess {
public:
    explicit ToolProcess(const QString &program, QObject *parent = nullptr);
    ~ToolProcess() override;

    // The job every run and everything it starts belong to (Windows; null
    // elsewhere, or where the system refused to make one).
    Qt::HANDLE job() const;

#ifdef BURNLIGHT_TOOLPROCESS_SEAM
    // Test builds only (the definition is set for tst_toolprocess's own copy
    // of the bridges): the next runs hand the system a handle without the
    // right the step needs, so that the system itself refuses it. Neither
    // Windows nor Wine can be made to refuse these steps from outside.
    enum class Refusal { None, Job, Resume };
    static Refusal refusal;
#endif

protected:
    // Ends a run that is still going and waits until its end has been
    // reported, so that its finished() comes before anything of the next run:
    // QProcess cannot start a process it has not reaped yet, and ignores new
    // arguments until then.
    void endRun();

    // Starts a run with these arguments; a run still going is ended first.
    void startRun(const QStringList &arguments);

private:
    void enterJob();
    // A run that was created but cannot run: ended, and reported as a start
    // that failed, as QProcess reports a tool that is missing.
    void failStart(Qt::HANDLE process);

    ToolJob *m_job = nullptr;
    // Where QProcess has CreateProcess write the new process's handles.
    void *m_created = nullptr;
};

#endif // TOOLPROCESS_H
